/*
 * Runs the worker as a shell command in the background and follows it by process id. Two ids
 * matter: the command's own, which Stop() waits for and kills, and the watched one, which is
 * looked up on demand and then also decides Running(). The shell commands for run, stop and watch
 * all go through InFolder().
 */
#include "soak_worker_process.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/process_memory.h"

namespace vigilato {
namespace {

bool Alive(int process_id) { return ResidentMegabytes(process_id).has_value(); }

// The process id the command prints first, 0 when it prints none or fails.
int ProcessIdPrintedBy(const std::string& command) {
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  int process_id = 0;
  if (!pipe || std::fscanf(pipe.get(), "%d", &process_id) != 1) return 0;
  return process_id;
}

}  // namespace

SoakWorkerProcess::SoakWorkerProcess(const std::filesystem::path& folder, SoakWorkerCommands commands)
    : folder_(folder), output_(folder / "worker.out"), commands_(std::move(commands)) {
  const std::filesystem::path pid_file = folder / "worker.pid";
  // The & sends the cd and the command to the background together, so system() returns at once. A
  // command that fails straight away still yields an id and shows up only later, as not running.
  const std::string start = InFolder(commands_.run) + " >\"" + output_.string() +
                            "\" 2>&1 </dev/null & echo $! >\"" + pid_file.string() + "\"";
  if (std::system(start.c_str()) != 0) throw std::runtime_error("the worker did not start: " + start);
  std::ifstream(pid_file) >> process_id_;
  if (process_id_ <= 0) throw std::runtime_error("no process id for the worker: " + commands_.run);
}

SoakWorkerProcess::~SoakWorkerProcess() { Stop(); }

// The parentheses keep a compound command whole: with "a; b", b would otherwise run even when the
// cd failed, and a redirection added behind it would cover b alone.
std::string SoakWorkerProcess::InFolder(const std::string& command) const {
  return "cd \"" + folder_.string() + "\" && (" + command + ")";
}

int SoakWorkerProcess::WatchedProcessId() {
  if (commands_.watch.empty()) return process_id_;
  if (watched_id_ == 0) {
    const int found = ProcessIdPrintedBy(InFolder(commands_.watch));
    if (found <= 0 || !Alive(found))
      throw std::runtime_error("no running process named by the watch command: " + commands_.watch);
    // Kept only once found alive, so a failed lookup is tried again on the next call, while a
    // watched process that ends later is not looked up anew.
    watched_id_ = found;
  }
  return watched_id_;
}

bool SoakWorkerProcess::Running() const {
  return Alive(process_id_) && (watched_id_ == 0 || Alive(watched_id_));
}

bool SoakWorkerProcess::Stop(int patience_seconds) {
  // The command's process alone: a watched process gone before it is still asked to end, in vain.
  if (!Alive(process_id_)) return true;
  bool asked = true;
  if (commands_.stop.empty()) {
    ::kill(process_id_, SIGINT);
  } else {
    asked = std::system(InFolder(commands_.stop).c_str()) == 0;
  }
  // The patience counts from here, after the stop command has returned.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(patience_seconds);
  while (Alive(process_id_) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (!Alive(process_id_)) return asked;
  ::kill(process_id_, SIGKILL);
  return false;
}

}  // namespace vigilato
