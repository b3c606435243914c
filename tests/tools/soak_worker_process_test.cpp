// The soak's worker as a program of its own: the process it watches (the command's own, or the one the
// watch command names, as a Windows service's under Wine), whether the worker still runs, and whether it
// ended in order when asked.
#include "soak_worker_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/temp_folder.h"

namespace vigilato {
namespace {

using testing::TempFolder;
using namespace std::chrono_literals;

void Pause() { std::this_thread::sleep_for(20ms); }

// The command starts a second process (the "service") beside its own, whose id it writes to service.pid,
// then waits as the worker's command does.
constexpr const char* kRunWithService = "sleep 60 & echo $! >service.pid; exec sleep 60";
// A shell's background commands ignore SIGINT, the soak's default request: the tests ask with SIGTERM.
constexpr const char* kStop = "kill -TERM $(cat worker.pid)";

int ReadProcessId(const std::filesystem::path& file) {
  int process_id = 0;
  for (int tries = 0; tries < 100 && process_id == 0; ++tries) {
    std::ifstream(file) >> process_id;
    if (process_id == 0) Pause();
  }
  return process_id;
}

bool EndsSoon(const SoakWorkerProcess& worker) {
  for (int tries = 0; tries < 250 && worker.Running(); ++tries) Pause();
  return !worker.Running();
}

TEST(SoakWorkerProcessTest, WatchesTheCommandsOwnProcessWithoutAWatchCommand) {
  TempFolder folder("vigilato-soak-worker");
  SoakWorkerProcess worker(folder.Path(), {"exec sleep 60", kStop, ""});
  EXPECT_EQ(worker.WatchedProcessId(), worker.ProcessId());
  EXPECT_TRUE(worker.Running());
}

TEST(SoakWorkerProcessTest, WatchesTheProcessTheWatchCommandNamesAndEndsWithIt) {
  TempFolder folder("vigilato-soak-worker");
  SoakWorkerProcess worker(folder.Path(), {kRunWithService, kStop, "cat service.pid"});
  const int service = ReadProcessId(folder / "service.pid");
  ASSERT_GT(service, 0);
  EXPECT_EQ(worker.WatchedProcessId(), service);
  EXPECT_NE(worker.WatchedProcessId(), worker.ProcessId());
  EXPECT_TRUE(worker.Running());
  // The service gone while the command still waits on it: the worker no longer runs.
  ::kill(service, SIGKILL);
  EXPECT_TRUE(EndsSoon(worker));
}

TEST(SoakWorkerProcessTest, AWatchCommandThatNamesNoRunningProcessIsAnError) {
  TempFolder folder("vigilato-soak-worker");
  for (const char* watch : {"true", "echo none", "echo 999999999", "exit 1"}) {
    SCOPED_TRACE(watch);
    SoakWorkerProcess worker(folder.Path(), {"exec sleep 60", kStop, watch});
    EXPECT_THROW(worker.WatchedProcessId(), std::runtime_error);
  }
}

// The stop command's exit status tells whether the worker ended in order (a service: stopped and its end
// logged); a worker that does not end when asked is killed, and did not end in order either.
TEST(SoakWorkerProcessTest, EndsInOrderOnlyWhenAskedSuccessfullyAndItEnded) {
  struct Case {
    std::string run;
    std::string stop;
    bool in_order;
  };
  // Each worker says when it has set itself up: asked before that, a shell that means to ignore TERM
  // could still be ended by it.
  const std::string sleeps = "touch ready; exec sleep 60";
  const std::string ignores_term = "trap '' TERM; touch ready; exec sleep 60";
  for (const Case& c : {Case{sleeps, kStop, true}, Case{sleeps, kStop + std::string("; exit 1"), false},
                        Case{ignores_term, kStop, false}}) {
    SCOPED_TRACE(c.run + " / " + c.stop);
    TempFolder folder("vigilato-soak-worker");
    SoakWorkerProcess worker(folder.Path(), {c.run, c.stop, ""});
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(folder / "ready") && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(std::filesystem::exists(folder / "ready"));
    EXPECT_EQ(worker.Stop(2), c.in_order);
    EXPECT_TRUE(EndsSoon(worker));
  }
}

}  // namespace
}  // namespace vigilato
