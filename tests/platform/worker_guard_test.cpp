// The worker guard: one holder per station at a time, let go when the holder goes, and the guard the
// process took is the one the application model asks. (Two processes and a crashed holder:
// tests/e2e/headless_service_test.cpp runs the real program.)
#include "platform/worker_guard.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <memory>
#include <string>

#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;
using testing::WriteFileBytes;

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
  const ScopedEnvironment no_daemon_folder("RUNTIME_DIRECTORY", nullptr);
  TempFolder station;
  TempFolder other_station;
  std::string machine;
  {
    const ScopedEnvironment windir("WINDIR", nullptr);
    machine = WorkerGuard().Description();
  }
  if (!std::filesystem::exists("/run/vigilato")) {
    EXPECT_EQ(machine, "/run/lock/vigilato-worker.lock");
  }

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

// The daemon's guards live in its runtime folder (systemd's RuntimeDirectory), where no other user can
// make them first: the machine's station and any other one alike.
TEST(WorkerGuard, OnLinuxTheDaemonsGuardsAreInItsRuntimeFolder) {
  const ScopedEnvironment no_name(kWorkerGuardVariable, nullptr);
  TempFolder runtime;
  TempFolder station;
  const std::string runtime_folders = runtime.Path().string() + ":/elsewhere";
  const ScopedEnvironment daemon_folder("RUNTIME_DIRECTORY", runtime_folders.c_str());
  {
    const ScopedEnvironment windir("WINDIR", nullptr);
    const WorkerGuard machine;
    EXPECT_EQ(machine.Description(), (runtime / "vigilato-worker.lock").string());
    EXPECT_TRUE(machine.Held());
  }
  const ScopedEnvironment windir("WINDIR", station.Path().c_str());
  const WorkerGuard other;
  EXPECT_EQ(std::filesystem::path(other.Description()).parent_path(), runtime.Path());
  EXPECT_TRUE(other.Held());
}

// A link planted where the guard should be (a shared folder lets anybody make one) is never followed:
// nothing is made or locked through it, and it does not keep the worker from running.
TEST(WorkerGuard, OnLinuxALinkInPlaceOfTheGuardIsNotFollowed) {
  TempFolder folder;
  const std::filesystem::path target = folder / "somebody-elses-file";
  const std::filesystem::path link = folder / "worker.lock";
  std::filesystem::create_symlink(target, link);
  const WorkerGuard guard(link.string());
  EXPECT_FALSE(guard.Held());
  EXPECT_FALSE(guard.HeldElsewhere());
  EXPECT_TRUE(guard.MayRunWorker());
  EXPECT_FALSE(std::filesystem::exists(target)) << "the link's target was made through it";
}

// Whether a guard this process may not open stops it depends on who could have made it: in a folder
// only its owner writes (the daemon's), it is the daemon's guard, held there; in a folder every user
// writes, anybody may have made it, and it stops nobody. Run in a child process as an account with no
// rights over the file (root may open anything).
class GuardThisAccountMayNotOpen : public ::testing::TestWithParam<std::pair<std::filesystem::perms, bool>> {
};

TEST_P(GuardThisAccountMayNotOpen, IsHeldElsewhereOnlyInAProtectedFolder) {
  const auto [folder_rights, held_elsewhere] = GetParam();
  TempFolder parent;
  const std::filesystem::path folder = parent / "guards";
  std::filesystem::create_directory(folder);
  const std::filesystem::path name = folder / "worker.lock";
  WriteFileBytes(name, "");
  std::filesystem::permissions(name,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::permissions(folder, folder_rights);
  std::filesystem::permissions(parent.Path(), std::filesystem::perms::all);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    const WorkerGuard guard(name.string());
    _exit(guard.Held() ? 3 : guard.HeldElsewhere() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), held_elsewhere ? 1 : 0);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(
    FolderRights, GuardThisAccountMayNotOpen,
    ::testing::Values(
        std::make_pair(std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                           std::filesystem::perms::others_exec,
                       true),
        std::make_pair(std::filesystem::perms::all | std::filesystem::perms::sticky_bit, false)));
#endif

}  // namespace
}  // namespace vigilato
