// The executable's folder and the Windows folder.
#include "platform/app_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scoped_environment.h"

namespace vigilato {
namespace {

#ifdef _WIN32
constexpr const char* kExecutableSuffix = ".exe";
#else
constexpr const char* kExecutableSuffix = "";
#endif

// Sets or clears WINDIR for the scope.
class ScopedWindir : public testing::ScopedEnvironment {
 public:
  explicit ScopedWindir(const char* value) : ScopedEnvironment("WINDIR", value) {}
};

#ifdef _WIN32

// Windows tells its folder itself; the environment, which any parent process may change, does not count.
TEST(AppPaths, WindowsFolderIsTheSystemsWhateverWindirSays) {
  const ScopedWindir windir("D:\\elsewhere");
  const auto folder = WindowsFolder();
  EXPECT_TRUE(folder.is_absolute()) << folder;
  EXPECT_NE(folder, std::filesystem::path("D:\\elsewhere"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "system32")) << folder;
}

#else

TEST(AppPaths, WindowsFolderIsWindirWhenSet) {
  const ScopedWindir windir("/srv/station/windows");
  EXPECT_EQ(WindowsFolder(), std::filesystem::path("/srv/station/windows"));
}

TEST(AppPaths, WindowsFolderIsEtcWithoutWindir) {
  const ScopedWindir cleared(nullptr);
  EXPECT_EQ(WindowsFolder(), std::filesystem::path("/etc"));
  const ScopedWindir empty("");
  EXPECT_EQ(WindowsFolder(), std::filesystem::path("/etc"));
}

#endif

TEST(AppPaths, ExecutableFolderHoldsTheRunningProgram) {
  const auto folder = ExecutableFolder();
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_TRUE(std::filesystem::exists(folder / (std::string("test_platform") + kExecutableSuffix))) << folder;
}

}  // namespace
}  // namespace vigilato
