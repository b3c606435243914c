// The alias file: reading an alias, listing the aliases, and the missing-alias message.
#include "config/alias_file.h"

#include <gtest/gtest.h>

#include "alias_section_writer.h"
#include "support/recording_notifier.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

using testing::ReadFileBytes;
using testing::RecordingNotifier;
using testing::TempFolder;
using testing::WriteFileBytes;

// The name stands in the message as the caller gave it, so an empty alias shows as [].
std::string MissingMessage(const std::string& alias) {
  return "O Alias [" + alias + "] não está configurado. Sessão não existe.";
}

class AliasFileTest : public ::testing::Test {
 protected:
  // The outputs start with a text that the files here never hold, which tells an output left alone
  // from one set to empty.
  struct Read {
    bool found = false;
    std::string tipo = "unchanged", base = "unchanged", usuario = "unchanged", senha = "unchanged";
  };

  Read ReadAlias(const std::string& alias) {
    Read read;
    read.found = LeConfiguracaoAlias(alias, read.tipo, read.base, read.usuario, read.senha, file_);
    return read;
  }

  TempFolder folder_;
  // This is built from folder_, so folder_ must stay declared before it: members are constructed
  // in the order of their declaration. The path is only named here; each test that needs the file
  // writes it.
  std::filesystem::path file_ = folder_ / "Cortessa.ini";
  RecordingNotifier notifier_;
};

TEST_F(AliasFileTest, ReadsThePresentAliasAndDecodesItsPassword) {
  // [OUTRO] comes first with a Usuario of its own, so a search that ignored the section borders
  // would give X and not SYSDBA.
  WriteFileBytes(file_,
                 "[OUTRO]\r\nUsuario=X\r\n[VARADE3]\r\nTipo_Conexao=FIREBIRD\r\n"
                 "AliasBDE_Base=servidor:/dados/posto.fdb\r\nUsuario=SYSDBA\r\nSenha=" +
                     CodificaSenha("masterkey") + "\r\n");
  const Read read = ReadAlias("VARADE3");
  ASSERT_TRUE(read.found);
  EXPECT_EQ(read.tipo, "FIREBIRD");
  EXPECT_EQ(read.base, "servidor:/dados/posto.fdb");
  EXPECT_EQ(read.usuario, "SYSDBA");
  EXPECT_EQ(read.senha, "masterkey");
  EXPECT_TRUE(notifier_.Errors().empty());
}

TEST_F(AliasFileTest, AliasNameMatchesWithoutRegardToCase) {
  // The file and the caller spell the name differently, and the section is found all the same.
  WriteFileBytes(file_, "[Varade3]\r\nAliasBDE_Base=/dados/posto.fdb\r\n");
  const Read read = ReadAlias("VARADE3");
  ASSERT_TRUE(read.found);
  EXPECT_EQ(read.base, "/dados/posto.fdb");
}

TEST_F(AliasFileTest, MissingKeysReadAsEmptyAndNoPasswordIsNoError) {
  // Senha is present but empty, while Tipo_Conexao and Usuario are absent; all three read as
  // empty. Once the alias is found, the outputs are overwritten even where the file has no key for
  // them.
  WriteFileBytes(file_, "[POSTO]\r\nAliasBDE_Base=/dados/posto.fdb\r\nSenha=\r\n");
  const Read read = ReadAlias("POSTO");
  ASSERT_TRUE(read.found);
  EXPECT_EQ(read.tipo, "");
  EXPECT_EQ(read.usuario, "");
  EXPECT_EQ(read.senha, "");
}

TEST_F(AliasFileTest, MissingAliasShowsTheMessageAndLeavesTheOutputs) {
  // [VAZIO] holds a comment and an empty line but no key. [DEPOIS] follows it, and its Usuario
  // must not be counted as a key of [VAZIO].
  WriteFileBytes(file_,
                 "[POSTO]\r\nUsuario=SYSDBA\r\n[VAZIO]\r\n; only a comment\r\n\r\n[DEPOIS]\r\nUsuario=A\r\n");
  struct Case {
    std::string alias;
    const char* why;
  };
  const Case cases[] = {
      {"OUTRO", "no such section"},
      {"VAZIO", "a section without keys counts as missing"},
      {"", "an empty alias name"},
  };
  for (const auto& c : cases) {
    // This notifier is nested inside the fixture's own and receives the messages while it lives,
    // so each case sees its single error and none of the case before.
    RecordingNotifier notifier;
    const Read read = ReadAlias(c.alias);
    EXPECT_FALSE(read.found) << c.why;
    EXPECT_EQ(read.tipo, "unchanged") << c.why;
    EXPECT_EQ(read.base, "unchanged") << c.why;
    EXPECT_EQ(read.usuario, "unchanged") << c.why;
    EXPECT_EQ(read.senha, "unchanged") << c.why;
    EXPECT_EQ(notifier.Errors(), std::vector<std::string>{MissingMessage(c.alias)}) << c.why;
    EXPECT_TRUE(notifier.Warnings().empty()) << c.why;
  }
}

TEST_F(AliasFileTest, EmptyAliasNameDoesNotFindAnEmptySectionName) {
  // The file does have a section with an empty name and a key in it, so a plain lookup could
  // succeed; the empty alias is reported as missing all the same.
  WriteFileBytes(file_, "[]\r\nUsuario=SYSDBA\r\n");
  EXPECT_FALSE(ReadAlias("").found);
  EXPECT_EQ(notifier_.Errors(), std::vector<std::string>{MissingMessage("")});
}

TEST_F(AliasFileTest, MissingFileIsAMissingAlias) {
  // Nothing has been written yet, so the file does not exist; that gives the same message as a
  // missing section, not an error of its own.
  const Read read = ReadAlias("VARADE3");
  EXPECT_FALSE(read.found);
  EXPECT_EQ(notifier_.Errors(), std::vector<std::string>{MissingMessage("VARADE3")});
  EXPECT_FALSE(std::filesystem::exists(file_)) << "the alias file is never created";
}

TEST_F(AliasFileTest, BadPasswordTextRaisesAnErrorNamingTheAlias) {
  WriteFileBytes(file_, "[POSTO]\r\nUsuario=SYSDBA\r\nSenha=12G4\r\n");
  Read read;
  try {
    // The call is made here and not through ReadAlias, because the exception would discard that
    // helper's local result and with it the check that the outputs stayed untouched.
    read.found = LeConfiguracaoAlias("posto", read.tipo, read.base, read.usuario, read.senha, file_);
    FAIL() << "no error";
  } catch (const AliasFileError& error) {
    // The alias appears in the caller's spelling, posto, and not in the section's, POSTO.
    // Positions count from 1, so the G of 12G4 is at 3.
    EXPECT_STREQ(error.what(),
                 "A senha do Alias [posto] no arquivo de aliases é inválida: caractere \"G\" na posição 3 "
                 "não é um dígito hexadecimal.");
  }
  EXPECT_EQ(read.usuario, "unchanged");
  // The exception is the only report: the reader must not show a message as well, or a caller that
  // displays the error would show it twice.
  EXPECT_TRUE(notifier_.Errors().empty());
}

TEST_F(AliasFileTest, ReadingNeverChangesTheFile) {
  // The bare LF line ends make a rewrite visible: one that used CR LF would change the bytes even
  // with the same keys.
  const std::string content = "[POSTO]\nUsuario=SYSDBA\n";
  WriteFileBytes(file_, content);
  ReadAlias("POSTO");
  ReadAlias("NENHUM");
  std::vector<std::string> names;
  ListaAliases(names, file_);
  EXPECT_EQ(ReadFileBytes(file_), content);
}

TEST_F(AliasFileTest, ListsSectionNamesSortedWithoutRegardToCase) {
  // [vazio] has no key and is listed nevertheless, although LeConfiguracaoAlias treats such a
  // section as missing. The names keep the spelling they have in the file.
  WriteFileBytes(file_,
                 "[varade3]\r\nA=1\r\n[Posto2]\r\nA=1\r\n[ALFA]\r\nA=1\r\n[vazio]\r\n[Bravo]\r\nA=1\r\n");
  std::vector<std::string> names = {"left over"};
  ListaAliases(names, file_);
  EXPECT_EQ(names, (std::vector<std::string>{"ALFA", "Bravo", "Posto2", "varade3", "vazio"}));
}

TEST_F(AliasFileTest, ListIsEmptyForAMissingFileOrOneWithoutSections) {
  std::vector<std::string> names = {"left over"};
  ListaAliases(names, file_);
  EXPECT_TRUE(names.empty());
  WriteFileBytes(file_, "; nothing here\r\nA=1\r\n");
  // The list is filled again so that the second call has something to clear; a key outside any
  // section adds no name.
  names = {"left over"};
  ListaAliases(names, file_);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(notifier_.Errors().empty());
}

TEST_F(AliasFileTest, DefaultFileIsCortessaIniInTheWindowsFolder) {
  // Only the file name is compared, since the folder differs from machine to machine.
  EXPECT_EQ(DefaultAliasFilePath().filename(), "Cortessa.ini");
}

TEST_F(AliasFileTest, WrittenSectionReadsBack) {
  // The password goes in clear and comes back clear, though reading accepts only hexadecimal text.
  // The writer therefore has to encode it with the same passphrase as the reader, and its blank
  // must survive the trip.
  WriteAliasSection(file_, {"DEMO", "FIREBIRD", "/tmp/posto.fdb", "SYSDBA", "senha secreta"});
  const Read read = ReadAlias("demo");
  ASSERT_TRUE(read.found);
  EXPECT_EQ(read.tipo, "FIREBIRD");
  EXPECT_EQ(read.base, "/tmp/posto.fdb");
  EXPECT_EQ(read.usuario, "SYSDBA");
  EXPECT_EQ(read.senha, "senha secreta");
}

}  // namespace
}  // namespace vigilato
