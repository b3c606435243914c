/*
 * Finds the server that the test run has already started and never starts one itself. The state
 * folder named by the environment gives the port, the installed password file gives the password,
 * and both are looked up once and shared by every LoopbackFirebirdServer in the process. An empty
 * reason is what marks the server as usable.
 */
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "installed_server.h"
#include "support/firebird_server.h"
#include "support/linux_side.h"

namespace vigilato::testing {
namespace {

constexpr const char* kStateVariable = "VIGILATO_FIREBIRD_SERVER_STATE";

// The server the test run started (tests/windows/firebird_server_for_tests.sh), or why there is none.
struct RunServer {
  int port = 0;
  std::string password;
  std::string reason;
};

RunServer FindRunServer() {
  RunServer server;
  const char* state = std::getenv(kStateVariable);
  if (state == nullptr || *state == '\0') {
    server.reason = std::string(kStateVariable) +
                    " is not set: ctest starts the Firebird server for the Windows tests and sets it";
    return server;
  }
  try {
    // A missing file or one without a number leaves the port at 0, which the check below turns
    // into a reason.
    std::ifstream(LocalPath(std::string(state) + "/port")) >> server.port;
    server.password = station_db::InstalledSysdbaPassword(LocalPath(station_db::kInstalledPasswordFile));
  } catch (const std::runtime_error& error) {
    server.reason = error.what();
    return server;
  }
  if (server.port <= 0) {
    server.reason = std::string("no port of the tests' Firebird server in ") + state + "/port";
  } else if (server.password.empty()) {
    server.reason = std::string("no SYSDBA password readable in ") + station_db::kInstalledPasswordFile;
  }
  return server;
}

// The static is initialized on the first call, safely across threads; a failed lookup is kept as
// well and not tried again.
const RunServer& TheRunServer() {
  static const RunServer server = FindRunServer();
  return server;
}

}  // namespace

LoopbackFirebirdServer::LoopbackFirebirdServer() {
  const RunServer& server = TheRunServer();
  reason_ = server.reason;
  available_ = reason_.empty();
  if (available_) password_ = server.password;
}

std::string LoopbackFirebirdServer::DatabaseName(const std::filesystem::path& file) {
  return "127.0.0.1/" + std::to_string(Port()) + ":" + ServerPath(file);
}

int LoopbackFirebirdServer::Port() {
  const RunServer& server = TheRunServer();
  // DatabaseName goes through here and throws too, so a test must check Available() before asking
  // for a name.
  if (!server.reason.empty()) throw std::runtime_error(server.reason);
  return server.port;
}

std::string LoopbackFirebirdServer::ServerPath(const std::filesystem::path& file) { return LinuxPath(file); }

// The run's server runs as the user who runs Wine: it may write every folder the tests make.
void LoopbackFirebirdServer::ServerWritableFolder(const std::filesystem::path&) {}

}  // namespace vigilato::testing
