/*
 * Reads the SYSDBA password from the server's file, taking the first line that sets it.
 */
#include "installed_server.h"

#include <fstream>

namespace vigilato::station_db {

std::string InstalledSysdbaPassword(const std::filesystem::path& password_file) {
  std::ifstream file(password_file);
  std::string line;
  const std::string key = "ISC_PASSWORD=";
  while (std::getline(file, line)) {
    // rfind with position 0 matches only at the line's start, so "#ISC_PASSWORD=" is passed over.
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

}  // namespace vigilato::station_db
