// The worker as a program of its own, started from a shell command in the soak's folder after the
// station, its settings and alias file are there: the Windows worker or desktop program under Wine, say.
// The soak then drives and checks it from outside as it does the worker in its own process.
#pragma once

#include <filesystem>
#include <string>

namespace vigilato {

class SoakWorkerProcess {
 public:
  // Runs `command` with /bin/sh in `folder`, its output in `folder`/worker.out. The command should end
  // in `exec`, so that the process id is the worker's own. `stop_command` asks it to end (a desktop
  // program: the end of the Windows session); when empty, SIGINT does (Ctrl+C for a Windows console
  // program under Wine).
  SoakWorkerProcess(const std::filesystem::path& folder, const std::string& command,
                    std::string stop_command);
  ~SoakWorkerProcess();  // Stop()
  SoakWorkerProcess(const SoakWorkerProcess&) = delete;
  SoakWorkerProcess& operator=(const SoakWorkerProcess&) = delete;

  int ProcessId() const { return process_id_; }
  bool Running() const;
  // Asks it to end, kills it when it has not ended within `patience_seconds`. True when it ended when
  // asked.
  bool Stop(int patience_seconds = 30);
  std::filesystem::path Output() const { return output_; }

 private:
  std::filesystem::path output_;
  std::string stop_command_;
  int process_id_ = 0;
};

}  // namespace vigilato
