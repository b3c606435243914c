// The executable's folder and the Windows folder.
#include "platform/app_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace vigilato {
namespace {

// Sets or clears WINDIR for the scope.
class ScopedWindir {
 public:
  explicit ScopedWindir(const char* value) {
    if (const char* old = std::getenv("WINDIR")) previous_ = old;
    if (value != nullptr) {
      setenv("WINDIR", value, 1);
    } else {
      unsetenv("WINDIR");
    }
  }
  ~ScopedWindir() {
    if (previous_) {
      setenv("WINDIR", previous_->c_str(), 1);
    } else {
      unsetenv("WINDIR");
    }
  }

 private:
  std::optional<std::string> previous_;
};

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

TEST(AppPaths, ExecutableFolderHoldsTheRunningProgram) {
  const auto folder = ExecutableFolder();
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_TRUE(std::filesystem::exists(folder / "test_platform"));
}

}  // namespace
}  // namespace vigilato
