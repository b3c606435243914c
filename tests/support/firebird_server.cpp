#include "support/firebird_server.h"

#include <cstdlib>
#include <fstream>

namespace vigilato::testing {
namespace {

constexpr const char* kPasswordFile = "/etc/firebird/3.0/SYSDBA.password";

}  // namespace

// The value of ISC_PASSWORD="..." in the package's password file.
std::string InstalledSysdbaPassword() {
  std::ifstream file(kPasswordFile);
  std::string line;
  const std::string key = "ISC_PASSWORD=";
  while (std::getline(file, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

LoopbackFirebirdServer::LoopbackFirebirdServer() {
  password_ = InstalledSysdbaPassword();
  if (password_.empty()) {
    reason_ = std::string("no SYSDBA password readable in ") + kPasswordFile;
    return;
  }
  const std::string command = std::string("\"") + VIGILATO_SOURCE_DIR +
                              "/scripts/firebird-loopback\" start \"" + VIGILATO_BINARY_DIR +
                              "/firebird-server\"";
  if (std::system(command.c_str()) != 0) {
    reason_ = "no Firebird server on 127.0.0.1:3050 and none could be started (" + command + ")";
    return;
  }
  available_ = true;
}

std::string LoopbackFirebirdServer::DatabaseName(const std::filesystem::path& file) {
  return "127.0.0.1:" + file.string();
}

void LoopbackFirebirdServer::ServerWritableFolder(const std::filesystem::path& folder) {
  std::filesystem::permissions(folder, std::filesystem::perms::all, std::filesystem::perm_options::add);
}

}  // namespace vigilato::testing
