// What the service logs about the alias file it reads: the real file always, and a user's virtualised
// copy only where it is there and differs.
#include "app/alias_file_report.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace vigilato {
namespace {

// Three copies go in and only two lines come out: one for the real file, one for bruno's copy.
// Ana's copy has the same bytes as the real file, so it adds no line.
TEST(AliasFileReport, NamesTheFileReadAndEveryCopyThatDiffers) {
  const testing::TempFolder folder;
  const std::filesystem::path real = folder / "Windows" / "Cortessa.ini";
  std::filesystem::create_directories(real.parent_path());
  testing::WriteFileBytes(real, "[POSTO]\nServidor=10.0.0.1\n");
  const std::filesystem::path same = folder / "ana" / "Cortessa.ini";
  const std::filesystem::path differs = folder / "bruno" / "Cortessa.ini";
  // Never created, not even its folder, so a path that leads nowhere must be passed over in
  // silence rather than reported or thrown on.
  const std::filesystem::path missing = folder / "carla" / "Cortessa.ini";
  std::filesystem::create_directories(same.parent_path());
  std::filesystem::create_directories(differs.parent_path());
  testing::WriteFileBytes(same, "[POSTO]\nServidor=10.0.0.1\n");
  testing::WriteFileBytes(differs, "[POSTO]\nServidor=192.168.0.9\n");

  const std::vector<std::string> lines = DescribeAliasFileInUse(real, {same, differs, missing});
  // Fatal on purpose: the checks below index lines[1], which would be out of range if a line were
  // absent.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Arquivo de aliases lido pelo serviço: " + real.string());
  EXPECT_NE(lines[1].find(differs.string()), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("difere de " + real.string()), std::string::npos) << lines[1];
}

// The real file is never written, so there is nothing to compare the copy with; the count of two
// shows that it is still reported as differing.
TEST(AliasFileReport, AMissingFileIsSaidAndACopyOfItThenDiffers) {
  const testing::TempFolder folder;
  const std::filesystem::path real = folder / "Cortessa.ini";
  const std::filesystem::path copy = folder / "copy" / "Cortessa.ini";
  std::filesystem::create_directories(copy.parent_path());
  testing::WriteFileBytes(copy, "[POSTO]\n");
  const std::vector<std::string> lines = DescribeAliasFileInUse(real, {copy});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Arquivo de aliases lido pelo serviço: " + real.string() + " (não encontrado)");
}

}  // namespace
}  // namespace vigilato
