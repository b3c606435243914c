// The single-instance guard: one holder per settings folder at a time, let go when the holder goes.
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/temp_folder.h"

namespace vigilato {
namespace {

using testing::TempFolder;

TEST(SingleInstanceGuard, ASecondGuardOfTheSameFolderSeesTheFirstUntilItGoes) {
  TempFolder folder;
  auto first = std::make_unique<SingleInstanceGuard>(folder.Path());
  EXPECT_FALSE(first->AnotherCopyRuns());
  {
    const SingleInstanceGuard second(folder.Path());
    EXPECT_TRUE(second.AnotherCopyRuns());
  }
  EXPECT_FALSE(first->AnotherCopyRuns()) << "a refused guard takes nothing from the holder";
  {
    const SingleInstanceGuard again(folder.Path());
    EXPECT_TRUE(again.AnotherCopyRuns()) << "the refused guard's end did not let go of the holder's";
  }
  first.reset();
  const SingleInstanceGuard after(folder.Path());
  EXPECT_FALSE(after.AnotherCopyRuns());
}

TEST(SingleInstanceGuard, GuardsOfOtherFoldersAreIndependent) {
  TempFolder one;
  TempFolder other;
  const SingleInstanceGuard first(one.Path());
  const SingleInstanceGuard second(other.Path());
  EXPECT_FALSE(first.AnotherCopyRuns());
  EXPECT_FALSE(second.AnotherCopyRuns());
}

TEST(SingleInstanceGuard, AFolderWhereNoGuardCanBeMadeIsNoOtherCopy) {
  TempFolder folder;
  // A settings folder that cannot hold the guard is no reason to refuse to run.
  EXPECT_FALSE(SingleInstanceGuard(folder / "missing").AnotherCopyRuns());
}

#ifdef _WIN32
// Windows' file names match without regard to case, and a folder may be named with a slash at its end.
TEST(SingleInstanceGuard, TheSameFolderSpelledOtherwiseIsTheSameFolder) {
  TempFolder folder;
  const SingleInstanceGuard first(folder.Path());
  std::wstring other_spelling = folder.Path().wstring();
  for (wchar_t& character : other_spelling) character = static_cast<wchar_t>(towupper(character));
  const SingleInstanceGuard upper(std::filesystem::path(other_spelling + L"\\"));
  EXPECT_TRUE(upper.AnotherCopyRuns());
}
#endif

}  // namespace
}  // namespace vigilato
