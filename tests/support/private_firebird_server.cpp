#include "support/private_firebird_server.h"

#include <httplib.h>

#include <cstdlib>

#include "support/firebird_server.h"

namespace vigilato::testing {
namespace {

// A port nothing listens on now: the system picks it for a socket that is closed again at once.
int FreeLoopbackPort() {
  httplib::Server probe;
  return probe.bind_to_any_port("127.0.0.1");
}

}  // namespace

PrivateFirebirdServer::PrivateFirebirdServer(std::filesystem::path state_dir)
    : state_dir_(std::move(state_dir)), port_(FreeLoopbackPort()) {
  password_ = InstalledSysdbaPassword();
  if (password_.empty()) {
    reason_ = "no SYSDBA password readable for the installed server";
    return;
  }
  available_ = Start();
  if (!available_) reason_ = "no Firebird server could be started on 127.0.0.1:" + std::to_string(port_);
}

PrivateFirebirdServer::~PrivateFirebirdServer() { Stop(); }

std::string PrivateFirebirdServer::DatabaseName(const std::filesystem::path& file) const {
  return "127.0.0.1/" + std::to_string(port_) + ":" + file.string();
}

bool PrivateFirebirdServer::Start() { return RunScript("start"); }

void PrivateFirebirdServer::Stop() { RunScript("stop"); }

bool PrivateFirebirdServer::RunScript(const std::string& action) const {
  const std::string command = std::string("\"") + VIGILATO_SOURCE_DIR + "/scripts/firebird-loopback\" " +
                              action + " \"" + state_dir_.string() + "\" " + std::to_string(port_);
  return std::system(command.c_str()) == 0;
}

}  // namespace vigilato::testing
