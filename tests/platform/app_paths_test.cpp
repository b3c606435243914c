// The executable's folder and the Windows folder.
#include "platform/app_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace vigilato {
namespace {

#ifdef _WIN32
constexpr const char* kExecutableSuffix = ".exe";
#else
constexpr const char* kExecutableSuffix = "";
#endif

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value != nullptr ? value : "");  // an empty value removes the variable
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

// Sets or clears WINDIR for the scope.
class ScopedWindir {
 public:
  explicit ScopedWindir(const char* value) {
    if (const char* old = std::getenv("WINDIR")) previous_ = old;
    SetEnvironment("WINDIR", value);
  }
  ~ScopedWindir() { SetEnvironment("WINDIR", previous_ ? previous_->c_str() : nullptr); }

 private:
  std::optional<std::string> previous_;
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
