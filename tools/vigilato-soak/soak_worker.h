// The worker under soak: the monitoring thread in this process, as before, or a program of its own
// started from a command (the Windows worker or desktop program under Wine), which the soak can only
// watch from outside: its cycles are not seen then.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "config/settings.h"
#include "data/database_module.h"
#include "monitor/thread_monitora_preco.h"
#include "soak_worker_process.h"

namespace vigilato {

class SoakWorker {
 public:
  // Starts the worker: `commands.run` empty runs it in this process with the given service time-out; else
  // as a program of its own (SoakWorkerProcess).
  SoakWorker(const SoakWorkerCommands& commands, const std::filesystem::path& folder,
             const std::filesystem::path& alias_file, TSettings& settings, int timeout_seconds);
  ~SoakWorker();  // Stop()
  SoakWorker(const SoakWorker&) = delete;
  SoakWorker& operator=(const SoakWorker&) = delete;

  bool InProcess() const { return process_ == nullptr; }
  int ProcessId() const;  // 0 for this process
  // The process whose memory, descriptors and threads are the worker's (SoakWorkerProcess); 0 for this
  // process.
  int WatchedProcessId();
  bool Running() const;
  std::string Cycles() const;  // what is known of its cycles so far
  // Ends it; for a program, asked first. False when it had to be killed or ended before its time.
  bool Stop();
  std::string Output() const;  // where a program's output went, "" in this process

 private:
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<TThreadMonitoraPreco> thread_;
  std::unique_ptr<SoakWorkerProcess> process_;
  std::atomic<long> cycles_{0};
  std::atomic<long> failing_steps_{0};
  bool stopped_ = false;
  bool stopped_in_order_ = true;
};

}  // namespace vigilato
