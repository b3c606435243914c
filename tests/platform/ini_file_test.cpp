// Private-profile INI files: the reading rules and writes that keep the rest of the file.
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace vigilato {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// gtest builds a new fixture for each test, so each one starts with its own folder in which
// test.ini does not exist yet.
class IniFileTest : public ::testing::Test {
 protected:
  // The bytes go to disk as given, so a test picks its own line ends and code page and also covers
  // a last line without a line break.
  IniFile WithContent(std::string_view bytes) {
    WriteFileBytes(path_, bytes);
    return IniFile(path_);
  }

  // Must stay declared before path_, whose initialiser uses it; members are initialised in the
  // order of declaration.
  TempFolder folder_;
  std::filesystem::path path_ = folder_ / "test.ini";
};

TEST_F(IniFileTest, ReadingRules) {
  // Nearly every line serves one row of the table below. The second "alias" in [Geral] has no row
  // of its own: the "Alias" rows expect VARADE3, which also proves that the first of two equal
  // keys wins.
  const IniFile file = WithContent(
      "top=before any section\r\n"
      "[Geral]\r\n"
      "Alias=VARADE3\r\n"
      "  Spaced  =   value with inner  blanks   \r\n"
      "Quoted=\"  kept blanks  \"\r\n"
      "Single='x'\r\n"
      "Half=\"open\r\n"
      "Inner=a \"b\" c\r\n"
      "Equals=a=b\r\n"
      "Empty=\r\n"
      "alias=second one loses\r\n"
      "; Comment=not a key\r\n"
      "[geral]\r\n"
      "Alias=duplicate section loses\r\n"
      "Later=only in the duplicate\r\n"
      "[Other]\n"
      "Alias=lf line ends\n");
  struct Case {
    const char* section;
    const char* key;
    std::string expected;
    const char* rule;
  };
  // "<default>" appears nowhere in the file, so a key that is absent cannot be confused with one
  // that is empty: "Missing" gives "<default>", while "Empty=" gives "".
  const Case cases[] = {
      {"Geral", "Alias", "VARADE3", "plain value"},
      {"GERAL", "aLiAs", "VARADE3", "names match without regard to case"},
      {"Geral", "Spaced", "value with inner  blanks", "blanks around name and value removed"},
      {"Geral", "Quoted", "  kept blanks  ", "one pair of enclosing quotes removed"},
      {"Geral", "Single", "x", "single quotes too"},
      {"Geral", "Half", "\"open", "an unmatched quote stays"},
      {"Geral", "Inner", "a \"b\" c", "inner quotes stay"},
      {"Geral", "Equals", "a=b", "the value starts after the first ="},
      {"Geral", "Empty", "", "an empty value is no default"},
      {"Geral", "Comment", "<default>", "a comment line is no key"},
      {"Geral", "Later", "<default>", "the first of duplicate sections wins"},
      {"Other", "Alias", "lf line ends", "LF line ends read too"},
      {"Geral", "Missing", "<default>", "missing key"},
      {"Missing", "Alias", "<default>", "missing section"},
      {"", "top", "<default>", "lines before the first section belong to none"},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports each broken rule by its text.
  for (const auto& c : cases) EXPECT_EQ(file.ReadString(c.section, c.key, "<default>"), c.expected) << c.rule;
}

TEST_F(IniFileTest, MissingFileReadsDefaultsAndHasNoSections) {
  const IniFile file(path_);
  EXPECT_EQ(file.ReadString("Geral", "Alias", "VARADE3"), "VARADE3");
  // Without a third argument the default is the empty text.
  EXPECT_EQ(file.ReadString("Geral", "Alias"), "");
  EXPECT_FALSE(file.SectionHasKeys("Geral"));
  EXPECT_TRUE(file.SectionNames().empty());
}

TEST_F(IniFileTest, ValuesAreWindows1252OnDisk) {
  // In Windows-1252 the byte EA is ê and 80 is €; the reader hands both back as UTF-8.
  const IniFile file = WithContent("[Geral]\r\nNome=Conveni\xEAncia \x80\r\n");
  EXPECT_EQ(file.ReadString("Geral", "Nome"), "Conveniência €");
}

TEST_F(IniFileTest, SectionNamesInFileOrderOnceEach) {
  // [ZETA] repeats Zeta and adds no name, so the first spelling stays. [ Meio ] loses its inner
  // blanks, and alfa and São are listed although they hold no keys.
  const IniFile file =
      WithContent("[Zeta]\r\na=1\r\n[alfa]\r\n[ZETA]\r\nb=2\r\n[ Meio ]\r\nc=3\r\n[S\xE3o]\r\n");
  EXPECT_EQ(file.SectionNames(), (std::vector<std::string>{"Zeta", "alfa", "Meio", "São"}));
}

TEST_F(IniFileTest, SectionWithoutKeys) {
  // Comments, blank lines and lines without an equals sign do not count as keys. UltimaVazia
  // covers a section ended by the end of the file, not by another header.
  const IniFile file =
      WithContent("[Vazia]\r\n; only a comment\r\n\r\nno equals sign\r\n[Cheia]\r\nk=v\r\n[UltimaVazia]\r\n");
  EXPECT_FALSE(file.SectionHasKeys("Vazia"));
  EXPECT_FALSE(file.SectionHasKeys("UltimaVazia"));
  EXPECT_FALSE(file.SectionHasKeys("Ausente"));
  EXPECT_TRUE(file.SectionHasKeys("cheia"));
  EXPECT_TRUE(file.SectionHasKeys("Cheia"));
}

TEST_F(IniFileTest, WriteReplacesTheKeyLineAndKeepsEveryOtherLine) {
  IniFile file = WithContent(
      "; settings\r\n[Geral]\r\nAlias=OLD\r\nHostClone=CAIXA1\r\n\r\n[Outra]\r\nAlias=untouched\r\n");
  // The name is matched without regard to case, but the line is rewritten in the caller's
  // spelling: Alias=OLD becomes ALIAS=NEW, while the header stays [Geral].
  file.WriteString("geral", "ALIAS", "NEW");
  EXPECT_EQ(ReadFileBytes(path_),
            "; settings\r\n[Geral]\r\nALIAS=NEW\r\nHostClone=CAIXA1\r\n\r\n[Outra]\r\nAlias=untouched\r\n");
}

TEST_F(IniFileTest, WriteAppendsAMissingKeyAfterTheLastKeyOfItsSection) {
  IniFile file = WithContent("[Geral]\r\nAlias=A\r\n\r\n; next\r\n[Outra]\r\nx=1\r\n");
  // The new line goes directly below Alias=A, not in front of the next header, so the blank line
  // and the comment stay with the section they introduce.
  file.WriteString("Geral", "TipoEnvio", "Item");
  EXPECT_EQ(ReadFileBytes(path_), "[Geral]\r\nAlias=A\r\nTipoEnvio=Item\r\n\r\n; next\r\n[Outra]\r\nx=1\r\n");
}

TEST_F(IniFileTest, WriteIntoASectionWithoutKeys) {
  IniFile file = WithContent("[Geral]\r\n[Outra]\r\nx=1\r\n");
  // With no key to follow, the line goes directly below the header.
  file.WriteString("Geral", "Alias", "A");
  EXPECT_EQ(ReadFileBytes(path_), "[Geral]\r\nAlias=A\r\n[Outra]\r\nx=1\r\n");
}

TEST_F(IniFileTest, WriteAppendsAMissingSectionAtTheEnd) {
  // The last line has no line break. It must get one before the new header is added, or the two
  // would join as "x=1[Geral]".
  IniFile file = WithContent("[Outra]\nx=1");
  file.WriteString("Geral", "Alias", "A");
  EXPECT_EQ(ReadFileBytes(path_), "[Outra]\r\nx=1\r\n[Geral]\r\nAlias=A\r\n") << "written back with CR LF";
}

TEST_F(IniFileTest, WriteCreatesAMissingFile) {
  IniFile file(path_);
  file.WriteString("Geral", "Alias", "A");
  // The second write has to find the section made by the first and keep its key.
  file.WriteString("Geral", "HostClone", "B");
  EXPECT_EQ(ReadFileBytes(path_), "[Geral]\r\nAlias=A\r\nHostClone=B\r\n");
}

TEST_F(IniFileTest, WriteGoesToTheFirstOfDuplicateSections) {
  IniFile file = WithContent("[Geral]\r\na=1\r\n[GERAL]\r\nb=2\r\n");
  // The key exists only in the second section, yet the write adds it to the first. Reads look only
  // there, so a change to b=2 would never be seen by the ReadString below.
  file.WriteString("Geral", "b", "3");
  EXPECT_EQ(ReadFileBytes(path_), "[Geral]\r\na=1\r\nb=3\r\n[GERAL]\r\nb=2\r\n");
  EXPECT_EQ(file.ReadString("Geral", "b"), "3");
}

TEST_F(IniFileTest, WrittenTextIsWindows1252AndUnrepresentableCharactersBecomeQuestionMarks) {
  IniFile file(path_);
  file.WriteString("Seção", "Descrição", "Açaí € ✓");
  // The second a of "Açaí" is written as \x61 because a hex escape takes in every hex digit after
  // it: "\xE7a" would be read as one escape. The tick has no Windows-1252 byte and becomes "?".
  EXPECT_EQ(ReadFileBytes(path_), "[Se\xE7\xE3o]\r\nDescri\xE7\xE3o=A\xE7\x61\xED \x80 ?\r\n");
  EXPECT_EQ(file.ReadString("SEÇÃO", "DESCRIÇÃO"), "Açaí € ?")
      << "accented names match without regard to case";
}

// A station's programs often lie in a folder named in Portuguese; on Windows such a name is opened by
// its wide (UTF-16) form, whatever the ANSI code page.
TEST_F(IniFileTest, AFileInAFolderNamedWithAccentsIsReadAndWritten) {
  const std::filesystem::path folder = folder_ / std::filesystem::path(u8"Posto São João Ação");
  std::filesystem::create_directory(folder);
  const std::filesystem::path path = folder / "Vigilato.ini";
  WriteFileBytes(path, "[Geral]\r\nAlias=POSTO\r\n");
  IniFile file(path);
  EXPECT_EQ(file.ReadString("Geral", "Alias"), "POSTO");
  file.WriteString("Geral", "HostClone", "CAIXA");
  EXPECT_EQ(ReadFileBytes(path), "[Geral]\r\nAlias=POSTO\r\nHostClone=CAIXA\r\n");
  // A new object has to get the value from the disk, so nothing kept in the first one can satisfy
  // this check.
  EXPECT_EQ(IniFile(path).ReadString("Geral", "HostClone"), "CAIXA");
}

TEST_F(IniFileTest, ALineBreakInAValueCannotAddLines) {
  IniFile file(path_);
  // Written as it stands, this value would end its own line and add a section Injetada with a key
  // Alias.
  file.WriteString("Geral", "SubGrupo", "A\r\n[Injetada]\nAlias=X");
  EXPECT_EQ(file.SectionNames(), std::vector<std::string>{"Geral"});
  EXPECT_EQ(file.ReadString("Geral", "Alias", "none"), "none");
}

TEST_F(IniFileTest, UnwritableTargetRaisesWithTheFileName) {
  std::filesystem::create_directory(path_);  // a folder where the file should be: the write must fail
  IniFile file(path_);
  try {
    file.WriteString("Geral", "Alias", "A");
    // FAIL records the failure and returns from the test; it is not caught by the handler below.
    FAIL() << "no error";
  } catch (const IniWriteError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + path_.string());
  }
  EXPECT_TRUE(std::filesystem::is_directory(path_));
  // The one entry expected is the test.ini folder itself; a leftover temporary file would make the
  // count 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 1)
      << "no temporary file left behind";
}

}  // namespace
}  // namespace vigilato
