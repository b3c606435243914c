#include "support/private_firebird_server.h"

#include <signal.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>

#include "installed_server.h"
#include "support/firebird_server.h"

namespace vigilato::testing {
PrivateFirebirdServer::PrivateFirebirdServer(std::filesystem::path state_dir)
    : state_dir_(std::move(state_dir)) {
  password_ = station_db::InstalledSysdbaPassword();
  if (password_.empty()) {
    reason_ = "no SYSDBA password readable for the installed server";
    return;
  }
  available_ = Start();
  // The script picked the port on the first start and keeps it for the next ones.
  std::ifstream(state_dir_ / "port") >> port_;
  if (!available_) reason_ = "no Firebird server could be started on loopback (" + state_dir_.string() + ")";
}

PrivateFirebirdServer::~PrivateFirebirdServer() {
  if (frozen_) Thaw();
  Stop();
}

std::string PrivateFirebirdServer::DatabaseName(const std::filesystem::path& file) const {
  return "127.0.0.1/" + std::to_string(port_) + ":" + file.string();
}

bool PrivateFirebirdServer::Start() { return RunScript("start"); }

void PrivateFirebirdServer::Stop() { RunScript("stop"); }

bool PrivateFirebirdServer::Freeze() {
  frozen_ = Signal(SIGSTOP) || frozen_;
  return frozen_;
}

bool PrivateFirebirdServer::Thaw() {
  if (!Signal(SIGCONT)) return false;
  frozen_ = false;
  return true;
}

// The script keeps the process id of the server it started beside its state.
bool PrivateFirebirdServer::Signal(int signal) const {
  pid_t pid = 0;
  std::ifstream(state_dir_ / "firebird.pid") >> pid;
  return pid > 0 && ::kill(pid, signal) == 0;
}

bool PrivateFirebirdServer::RunScript(const std::string& action) const {
  const std::string command = std::string("\"") + VIGILATO_SOURCE_DIR + "/scripts/firebird-loopback\" " +
                              action + " \"" + state_dir_.string() + "\" free";
  return std::system(command.c_str()) == 0;
}

}  // namespace vigilato::testing
