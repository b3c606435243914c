// Settings files as a station may hold them after a crash, a bad edit or a disk fault: binary bytes,
// very long lines, keys outside any section, keys or sections twice. Each reads to the documented
// values, never fails, and a save afterwards gives back exactly what was saved.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "platform/ini_file.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

using testing::TempFolder;
using testing::WriteFileBytes;

struct BadSettingsCase {
  const char* name;
  std::string bytes;
  SettingsValues expected;
};

// All four parameters are strings, so swapped arguments would still compile; the order is that of
// the fields.
SettingsValues Values(std::string alias, std::string host, std::string tipo, std::string subgrupos) {
  return SettingsValues{std::move(alias), std::move(host), std::move(tipo), std::move(subgrupos)};
}

// Default-built values are what a file without the section reads to. Cases that lack a single key
// take that one field from here.
const SettingsValues kDefaultValues;

std::vector<BadSettingsCase> BadSettingsCases() {
  // 1 << 20 is 1048576 characters, so a reader with a fixed line buffer would cut the value or
  // split the line.
  const std::string long_value(1 << 20, 'X');
  std::string binary_garbage;
  // 151 is odd, so the 4096 bytes run through all 256 values sixteen times, starting 7, 158, 53.
  for (int i = 0; i < 4096; ++i) binary_garbage += static_cast<char>((i * 151 + 7) % 256);
  // The file is read as Windows-1252 and the values are UTF-8, so the byte \xFF comes back as
  // \xC3\xBF. The length 38 covers the whole text including its NUL. Where [Geral] occurs twice,
  // only the first is read, so a TipoEnvio in the second leaves the default in place. A header
  // without its closing bracket still opens the section, and a pair of quotes around a value is
  // removed.
  return {
      {"empty file", "", kDefaultValues},
      {"binary garbage without a section", binary_garbage, kDefaultValues},
      {"binary bytes in values", "[Geral]\r\nAlias=AB\x01\x7F\xFF\r\nHostClone=CX\tA\r\nTipoEnvio=Item\r\n",
       Values("AB\x01\x7F\xC3\xBF", "CX\tA", "Item", "")},
      {"a NUL byte ends no line", std::string("[Geral]\r\nAlias=AB\0CD\r\nTipoEnvio=Item\r\n", 38),
       Values(std::string("AB\0CD", 5), "", "Item", "")},
      {"binary garbage between the keys",
       "[Geral]\r\nAlias=VARADE3\r\n" + binary_garbage + "\r\n[Geral]\r\nTipoEnvio=Item\r\n",
       Values("VARADE3", "", kDefaultValues.TipoEnvio, "")},
      {"a value of one megabyte is read whole",
       "[Geral]\r\nSubGrupo=" + long_value + "\r\nTipoEnvio=Item\r\n",
       Values(kDefaultValues.AliasOrv, "", "Item", long_value)},
      {"a key line of one megabyte without '='", "[Geral]\r\n" + long_value + "\r\nAlias=LONGE\r\n",
       Values("LONGE", "", kDefaultValues.TipoEnvio, "")},
      {"keys without a section", "Alias=SOLTO\r\nTipoEnvio=Item\r\n", kDefaultValues},
      {"keys before the section are not in it", "Alias=SOLTO\r\n[Geral]\r\nHostClone=CAIXA01\r\n",
       Values(kDefaultValues.AliasOrv, "CAIXA01", kDefaultValues.TipoEnvio, "")},
      {"duplicate keys: the first wins", "[Geral]\r\nAlias=PRIMEIRO\r\nalias=SEGUNDO\r\nALIAS=TERCEIRO\r\n",
       Values("PRIMEIRO", "", kDefaultValues.TipoEnvio, "")},
      {"duplicate sections: the first wins",
       "[Geral]\r\nAlias=PRIMEIRO\r\n[GERAL]\r\nAlias=SEGUNDO\r\nTipoEnvio=Item\r\n",
       Values("PRIMEIRO", "", kDefaultValues.TipoEnvio, "")},
      {"line ends of every kind", "[Geral]\rAlias=CR\nHostClone=LF\r\nTipoEnvio=Item",
       Values("CR", "LF", "Item", "")},
      {"blanks, quotes and an unclosed section header",
       "[ Geral \r\n  Alias =  \"VARADE3\"  \r\nTipoEnvio='Item'\r\n", Values("VARADE3", "", "Item", "")},
      {"an unknown kind of sending is kept as written", "[Geral]\r\nTipoEnvio=combustivel\r\n",
       Values(kDefaultValues.AliasOrv, "", "combustivel", "")},
  };
}

TEST(SettingsBadInput, EachFileReadsToTheDocumentedValuesAndSavesBackCleanly) {
  const std::vector<BadSettingsCase> cases = BadSettingsCases();
  for (const BadSettingsCase& bad : cases) {
    SCOPED_TRACE(bad.name);
    TempFolder folder;
    const auto file = folder / "Vigilato.ini";
    WriteFileBytes(file, bad.bytes);
    TSettings settings(file);
    // With EXPECT_TRUE a failure does not print the values, one of which is a megabyte long.
    EXPECT_TRUE(settings.Values() == bad.expected);

    // The subgroup text has an apostrophe inside and a quote at its end. Neither is a pair around
    // the whole value, so both must come back from the file.
    const SettingsValues saved = Values("NOVO", "CAIXA02", kTipoEnvioSubGrupos, "BEBIDAS;O'HARA \"X\"");
    settings.SetValues(saved);
    ASSERT_NO_THROW(settings.SaveParams());
    // The values in memory are put back to the defaults first, so that what is compared below can
    // only have come from the file.
    settings.SetValues(kDefaultValues);
    settings.LoadParams();
    EXPECT_TRUE(settings.Values() == saved);
  }
}

TEST(SettingsBadInput, AFolderWhereTheFileShouldBeReadsDefaultsAndRefusesToSave) {
  TempFolder folder;
  const auto file = folder / "Vigilato.ini";
  // A folder can neither be read as a settings file nor be replaced by one. Reading treats it like
  // a file without keys, while saving must raise, or the user would believe the values were
  // stored.
  std::filesystem::create_directory(file);
  TSettings settings(file);
  EXPECT_TRUE(settings.Values() == kDefaultValues);
  settings.SetAliasOrv("OUTRO");
  EXPECT_THROW(settings.SaveParams(), IniWriteError);
  // The failed save does not undo the change in memory, so it can be tried again.
  EXPECT_EQ(settings.AliasOrv(), "OUTRO");
}

}  // namespace
}  // namespace vigilato
