// The worker guard: one holder per station at a time, let go when the holder goes, and the guard the
// process took is the one the application model asks. (Two processes and a crashed holder:
// tests/e2e/headless_service_test.cpp runs the real program.)
#include "platform/worker_guard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;

TEST(WorkerGuard, ASecondGuardOfTheSameNameIsRefusedUntilTheFirstGoes) {
  TempFolder folder;
  const std::string name = (folder / "worker.lock").string();
  auto first = std::make_unique<WorkerGuard>(name);
  EXPECT_TRUE(first->Held());
  EXPECT_TRUE(first->MayRunWorker());
  {
    const WorkerGuard second(name);
    EXPECT_FALSE(second.Held());
    EXPECT_TRUE(second.HeldElsewhere());
    EXPECT_FALSE(second.MayRunWorker());
    EXPECT_NE(WorkerRunsElsewhereText(second).find(second.Description()), std::string::npos)
        << "the message names the guard, so a technician can find who holds it";
  }
  EXPECT_TRUE(first->Held()) << "a refused guard takes nothing from the holder";
  first.reset();
  const WorkerGuard after(name);
  EXPECT_TRUE(after.Held());
}

TEST(WorkerGuard, TheEnvironmentNamesTheGuardInPlaceOfTheMachines) {
  TempFolder one;
  TempFolder other;
  const std::string first_name = (one / "worker.lock").string();
  const ScopedEnvironment first_variable(kWorkerGuardVariable, first_name.c_str());
  const WorkerGuard first;
  EXPECT_TRUE(first.Held());
  EXPECT_FALSE(WorkerGuard(first_name).MayRunWorker()) << "the variable's guard is the one taken";
  const std::string other_name = (other / "worker.lock").string();
  const ScopedEnvironment other_variable(kWorkerGuardVariable, other_name.c_str());
  const WorkerGuard second;
  EXPECT_TRUE(second.Held()) << "another name is another guard";
  EXPECT_NE(first.Description(), second.Description());
}

TEST(WorkerGuard, TheProcessesGuardIsTheNewestStillKept) {
  TempFolder folder;
  const std::string name = (folder / "worker.lock").string();
  EXPECT_EQ(WorkerGuard::OfThisProcess(), nullptr);
  {
    const WorkerGuard holder(name);
    EXPECT_EQ(WorkerGuard::OfThisProcess(), &holder);
    {
      const WorkerGuard refused(name);
      EXPECT_EQ(WorkerGuard::OfThisProcess(), &refused);
    }
    EXPECT_EQ(WorkerGuard::OfThisProcess(), &holder);
  }
  EXPECT_EQ(WorkerGuard::OfThisProcess(), nullptr);
}

#ifndef _WIN32
// On Linux a station is the alias file its worker reads: the machine's own in /etc has the machine's
// guard, a worker given another Windows folder has that folder's, the same however the folder is
// spelt.
TEST(WorkerGuard, OnLinuxEachWindowsFolderHasAGuardOfItsOwn) {
  const ScopedEnvironment no_name(kWorkerGuardVariable, nullptr);
  TempFolder station;
  TempFolder other_station;
  std::string machine;
  {
    const ScopedEnvironment windir("WINDIR", nullptr);
    machine = WorkerGuard().Description();
  }
  EXPECT_EQ(machine, "/run/lock/vigilato-worker.lock");

  const ScopedEnvironment windir("WINDIR", station.Path().c_str());
  const WorkerGuard first;
  ASSERT_TRUE(first.Held()) << first.Description();
  EXPECT_NE(first.Description(), machine);
  {
    const std::string spelt_otherwise = (station / "." / "").string();
    const ScopedEnvironment same("WINDIR", spelt_otherwise.c_str());
    EXPECT_TRUE(WorkerGuard().HeldElsewhere()) << "the same folder spelt otherwise is the same station";
  }
  const ScopedEnvironment other("WINDIR", other_station.Path().c_str());
  const WorkerGuard second;
  EXPECT_TRUE(second.Held()) << "another station's worker runs beside it";
}
#endif

}  // namespace
}  // namespace vigilato
