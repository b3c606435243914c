/*
 * Puts one interface over two kinds of worker: either process_ is set, or dm_ and thread_ are, and
 * each method chooses by process_. In this process, an observer counts the thread's cycles into
 * atomics that Cycles() may read meanwhile.
 */
#include "soak_worker.h"

#include "publish/http_transfer.h"

namespace vigilato {

SoakWorker::SoakWorker(const SoakWorkerCommands& commands, const std::filesystem::path& folder,
                       const std::filesystem::path& alias_file, TSettings& settings, int timeout_seconds) {
  if (!commands.run.empty()) {
    process_ = std::make_unique<SoakWorkerProcess>(folder, commands);
    return;
  }
  dm_ = std::make_unique<TDM>(alias_file);
  thread_ = std::make_unique<TThreadMonitoraPreco>(*dm_, settings);
  // Set before Resume() so that the first cycles are counted too. One cycle adds 0, 1 or 2 failing
  // steps.
  thread_->SetCycleObserver([this](const TThreadMonitoraPreco::CycleReport& report) {
    ++cycles_;
    failing_steps_ += (report.monitorar_precos_failed ? 1 : 0) + (report.envia_atualizacoes_failed ? 1 : 0);
  });
  thread_->SetHttpTransferSettings(HttpTransferSettings{timeout_seconds, {}});
  thread_->DMConectar();
  thread_->SetActive(true);
  thread_->Resume();
}

// The thread must end before the members go: the counters its observer writes are destroyed before
// thread_ is.
SoakWorker::~SoakWorker() { Stop(); }

int SoakWorker::ProcessId() const { return process_ ? process_->ProcessId() : 0; }

int SoakWorker::WatchedProcessId() { return process_ ? process_->WatchedProcessId() : 0; }

bool SoakWorker::Running() const { return process_ ? process_->Running() : !stopped_; }

std::string SoakWorker::Cycles() const {
  if (process_) return "cycles not seen from outside";
  return std::to_string(cycles_) + " cycles, " + std::to_string(failing_steps_) + " failing steps";
}

bool SoakWorker::Stop() {
  if (stopped_) return stopped_in_order_;
  stopped_ = true;
  if (process_) {
    // Asked first, because the process's Stop() also returns true for a command that had already
    // ended by itself.
    const bool was_running = process_->Running();
    stopped_in_order_ = process_->Stop() && was_running;
  } else {
    thread_->Stop();
  }
  return stopped_in_order_;
}

std::string SoakWorker::Output() const { return process_ ? process_->Output().string() : ""; }

}  // namespace vigilato
