// The tests name their databases to the Linux server by Linux paths; under Wine those come from Wine's
// own conversion, which knows only folders that exist. A database in a folder the test has not made yet
// must still get its exact name.
#include <gtest/gtest.h>

#include <string>

#include "support/linux_side.h"
#include "support/temp_folder.h"

namespace vigilato::testing {
namespace {

TEST(LinuxSideTest, PathsBelowMissingFoldersKeepEveryNameAndNoTrailingSeparator) {
  const TempFolder folder("vigilato-linux-side");
  const std::string base = LinuxPath(folder.Path());
  ASSERT_FALSE(base.empty());
  for (const std::string relative : {"posto.fdb", "missing/posto.fdb", "missing/deeper/posto.fdb"}) {
    SCOPED_TRACE(relative);
    EXPECT_EQ(LinuxPath(folder / relative), base + "/" + relative);
  }
}

TEST(LinuxSideTest, AFileWrittenByItsLinuxPathIsReadByTheTestProgram) {
  const TempFolder folder("vigilato-linux-side");
  const std::string linux_file = LinuxPath(folder / "written.txt");
  ASSERT_TRUE(RunLinuxCommand("printf linux > '" + linux_file + "'"));
  EXPECT_EQ(ReadFileBytes(LocalPath(linux_file)), "linux");
}

}  // namespace
}  // namespace vigilato::testing
