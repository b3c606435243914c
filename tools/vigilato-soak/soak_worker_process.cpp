#include "soak_worker_process.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/process_memory.h"

namespace vigilato {

SoakWorkerProcess::SoakWorkerProcess(const std::filesystem::path& folder, const std::string& command,
                                     std::string stop_command)
    : output_(folder / "worker.out"), stop_command_(std::move(stop_command)) {
  const std::filesystem::path pid_file = folder / "worker.pid";
  const std::string start = "cd \"" + folder.string() + "\" && (" + command + ") >\"" + output_.string() +
                            "\" 2>&1 </dev/null & echo $! >\"" + pid_file.string() + "\"";
  if (std::system(start.c_str()) != 0) throw std::runtime_error("the worker did not start: " + start);
  std::ifstream(pid_file) >> process_id_;
  if (process_id_ <= 0) throw std::runtime_error("no process id for the worker: " + command);
}

SoakWorkerProcess::~SoakWorkerProcess() { Stop(); }

bool SoakWorkerProcess::Running() const { return ResidentMegabytes(process_id_).has_value(); }

bool SoakWorkerProcess::Stop(int patience_seconds) {
  if (!Running()) return true;
  if (stop_command_.empty()) {
    ::kill(process_id_, SIGINT);
  } else {
    (void)std::system(stop_command_.c_str());
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(patience_seconds);
  while (Running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (!Running()) return true;
  ::kill(process_id_, SIGKILL);
  return false;
}

}  // namespace vigilato
