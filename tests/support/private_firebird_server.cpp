/*
 * Gives one test its own Firebird server, with start and stop run by a script and freeze and thaw
 * sent as signals to the process id kept in the state folder. The constructor finds the password,
 * starts the server and then reads its port, which DatabaseName needs.
 */
#include "support/private_firebird_server.h"

#include <fstream>

#include "installed_server.h"
#include "support/linux_side.h"

namespace vigilato::testing {

PrivateFirebirdServer::PrivateFirebirdServer(std::filesystem::path state_dir)
    : state_dir_(std::move(state_dir)) {
  password_ = station_db::InstalledSysdbaPassword(LocalPath(station_db::kInstalledPasswordFile));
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
  // A process held by SIGSTOP acts on an ordinary termination signal only once it is continued.
  if (frozen_) Thaw();
  Stop();
}

std::string PrivateFirebirdServer::DatabaseName(const std::filesystem::path& file) const {
  return "127.0.0.1/" + std::to_string(port_) + ":" + LinuxPath(file);
}

bool PrivateFirebirdServer::Start() { return RunScript("start"); }

void PrivateFirebirdServer::Stop() { RunScript("stop"); }

bool PrivateFirebirdServer::Freeze() {
  // When a repeated STOP fails, the earlier true stays, so the destructor still thaws.
  frozen_ = Signal("STOP") || frozen_;
  return frozen_;
}

bool PrivateFirebirdServer::Thaw() {
  if (!Signal("CONT")) return false;
  frozen_ = false;
  return true;
}

// The script keeps the process id of the server it started beside its state.
bool PrivateFirebirdServer::Signal(const std::string& signal) const {
  const std::string pid_file = LinuxPath(state_dir_ / "firebird.pid");
  // kill takes 0 or a negative number as a process group, hence the check; a missing pid file ends
  // the chain at cat.
  return RunLinuxCommand("pid=$(cat '" + pid_file + "') && [ \"$pid\" -gt 0 ] && kill -" + signal +
                         " \"$pid\"");
}

bool PrivateFirebirdServer::RunScript(const std::string& action) const {
  return RunLinuxCommand(std::string("\"") + VIGILATO_SOURCE_DIR + "/scripts/firebird-loopback\" " + action +
                         " \"" + LinuxPath(state_dir_) + "\" free");
}

}  // namespace vigilato::testing
