/*
 * The constructor does the work that can fail: it reads the SYSDBA password, then runs the start
 * script, and sets available_ once both have succeeded. A failure leaves its cause in reason_
 * instead of throwing, so a test can skip.
 */
#include "support/firebird_server.h"

#include <cstdlib>

#include "installed_server.h"

namespace vigilato::testing {

LoopbackFirebirdServer::LoopbackFirebirdServer() {
  password_ = station_db::InstalledSysdbaPassword();
  if (password_.empty()) {
    reason_ = std::string("no SYSDBA password readable in ") + station_db::kInstalledPasswordFile;
    return;
  }
  // Both paths are quoted so that blanks in them do not split the shell's arguments.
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
  return "127.0.0.1:" + ServerPath(file);
}

int LoopbackFirebirdServer::Port() { return 3050; }

std::string LoopbackFirebirdServer::ServerPath(const std::filesystem::path& file) { return file.string(); }

void LoopbackFirebirdServer::ServerWritableFolder(const std::filesystem::path& folder) {
  // `add` keeps the permissions the folder already has.
  std::filesystem::permissions(folder, std::filesystem::perms::all, std::filesystem::perm_options::add);
}

}  // namespace vigilato::testing
