// The worker as a program of its own, started from a shell command in the soak's folder after the
// station, its settings and alias file are there: the Windows worker or desktop program under Wine, say.
// The soak then drives and checks it from outside as it does the worker in its own process.
#pragma once

#include <filesystem>
#include <string>

namespace vigilato {

struct SoakWorkerCommands {
  // Runs the worker with /bin/sh; empty: the worker runs in the soak's own process. It should end in
  // `exec`, so that its process id is the worker's own, or else wait on the worker for as long as it runs
  // (a Windows service: the command waits until the service has stopped).
  std::string run;
  // Asks it to end (a desktop program: the end of the Windows session; a service: STOP); its exit status
  // tells whether it ended in order. When empty, SIGINT does (Ctrl+C for a Windows console program).
  // This command and the next run in the soak's folder too.
  std::string stop;
  // Prints the id of the process whose memory, descriptors and threads are the worker's, when that is not
  // the process of `run` (a service under Wine runs under the prefix's services.exe); asked once, after
  // the first publication.
  std::string watch;
};

class SoakWorkerProcess {
 public:
  // Runs `commands.run` in `folder`, its output in `folder`/worker.out.
  SoakWorkerProcess(const std::filesystem::path& folder, SoakWorkerCommands commands);
  ~SoakWorkerProcess();  // Stop()
  SoakWorkerProcess(const SoakWorkerProcess&) = delete;
  SoakWorkerProcess& operator=(const SoakWorkerProcess&) = delete;

  int ProcessId() const { return process_id_; }
  // The process the watch command names (asked on the first call; an exception when it names none), or
  // the command's own without one.
  int WatchedProcessId();
  // The command's process runs, and so does the watched one once it is known.
  bool Running() const;
  // Asks it to end, kills it when it has not ended within `patience_seconds`. True when it ended when
  // asked and the stop command (if any) succeeded.
  bool Stop(int patience_seconds = 30);
  std::filesystem::path Output() const { return output_; }

 private:
  std::string InFolder(const std::string& command) const;

  std::filesystem::path folder_;
  std::filesystem::path output_;
  SoakWorkerCommands commands_;
  int process_id_ = 0;
  int watched_id_ = 0;  // 0 until asked
};

}  // namespace vigilato
