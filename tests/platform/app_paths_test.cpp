// The executable's folder, the settings folder and the Windows folder.
#include "platform/app_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "config/settings.h"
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

// A process told another settings folder (the Windows service, whose program lies apart from the
// station's data) reads Vigilato.ini there; the executable's folder still holds its program and client.
TEST(AppPaths, TheSettingsFolderIsTheExecutablesUnlessGivenAnother) {
  EXPECT_EQ(SettingsFolder(), ExecutableFolder());
  EXPECT_EQ(TSettings::DefaultFileName(), ExecutableFolder() / "Vigilato.ini");
  const std::filesystem::path data = ExecutableFolder().root_path() / "station-data";
  UseSettingsFolder(data);
  const std::filesystem::path given = SettingsFolder();
  const std::filesystem::path settings = TSettings::DefaultFileName();
  const std::filesystem::path executable = ExecutableFolder();
  UseSettingsFolder({});
  EXPECT_EQ(given, data);
  EXPECT_EQ(settings, data / "Vigilato.ini");
  EXPECT_TRUE(std::filesystem::exists(executable / (std::string("test_platform") + kExecutableSuffix)));
  EXPECT_EQ(SettingsFolder(), ExecutableFolder()) << "an empty folder gives the executable's back";
}

}  // namespace
}  // namespace vigilato
