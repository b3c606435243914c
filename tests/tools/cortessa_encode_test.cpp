// The cortessa-encode command: the alias it writes decodes back, and the rest of the file stays.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "config/alias_file.h"
#include "support/built_program.h"
#include "support/recording_notifier.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

using testing::ReadFileBytes;
using testing::RecordingNotifier;
using testing::TempFolder;
using testing::WriteFileBytes;

// Runs the built program through the shell on a Cortessa.ini in a temporary folder, then checks
// the exit status, the bytes of the file and what LeConfiguracaoAlias reads back from it. The
// arguments go in the order file, alias, database, user, password and, optionally, connection
// type. The tests expect 0 for success, 1 when the file cannot be written and 2 for wrong
// arguments.
const std::string kCommand = testing::BuiltProgram("cortessa-encode").string();

// Runs the command with the arguments (each given in single quotes) and returns its exit status.
int RunEncoder(const std::vector<std::string>& arguments) {
  std::string line = "'" + kCommand + "'";
  // The quotes keep "nova senha" one argument and let an empty alias reach the command as an empty
  // argument. An argument must not contain a single quote itself, as that would end the quoting.
  for (const auto& argument : arguments) line += " '" + argument + "'";
  line += " 2>/dev/null";
  const int status = std::system(line.c_str());
  // std::system returns a wait status, not the exit code; an end by a signal gives -1, which
  // matches none of the expected values.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct AliasRead {
  bool found = false;
  std::string tipo, base, usuario, senha;
};

AliasRead ReadAlias(const std::filesystem::path& file, const std::string& alias) {
  RecordingNotifier notifier;
  AliasRead read;
  read.found = LeConfiguracaoAlias(alias, read.tipo, read.base, read.usuario, read.senha, file);
  return read;
}

TEST(CortessaEncode, NewFileGetsTheAliasAndThePasswordDecodesBack) {
  TempFolder folder;
  const auto file = folder / "Cortessa.ini";
  ASSERT_EQ(RunEncoder({file.string(), "DEMO", "127.0.0.1:/var/lib/posto.fdb", "SYSDBA", "masterkey"}), 0);
  const AliasRead read = ReadAlias(file, "DEMO");
  ASSERT_TRUE(read.found);
  // No type was passed, so FIREBIRD here is the command's default.
  EXPECT_EQ(read.tipo, "FIREBIRD");
  EXPECT_EQ(read.base, "127.0.0.1:/var/lib/posto.fdb");
  EXPECT_EQ(read.usuario, "SYSDBA");
  EXPECT_EQ(read.senha, "masterkey");
  EXPECT_EQ(ReadFileBytes(file),
            "[DEMO]\r\nTipo_Conexao=FIREBIRD\r\nAliasBDE_Base=127.0.0.1:/var/lib/posto.fdb\r\n"
            "Usuario=SYSDBA\r\nSenha=" +
                CodificaSenha("masterkey") + "\r\n");
}

TEST(CortessaEncode, ReplacingAnAliasKeepsEverythingElse) {
  TempFolder folder;
  const auto file = folder / "Cortessa.ini";
  WriteFileBytes(
      file,
      "; aliases of the station\r\n[ANTES]\r\nUsuario=A\r\n[demo]\r\nTipo_Conexao=INTERBASE\r\n"
      "AliasBDE_Base=/old.fdb\r\nUsuario=OLD\r\nSenha=00\r\nExtra=kept\r\n[DEPOIS]\r\nUsuario=B\r\n");
  // DEMO finds the section written as [demo], so case does not matter and the header keeps its
  // spelling. The four known keys change in place, while Extra stays behind Senha.
  ASSERT_EQ(RunEncoder({file.string(), "DEMO", "/new.fdb", "NEW", "nova senha", "FIREBIRD"}), 0);
  EXPECT_EQ(ReadFileBytes(file),
            "; aliases of the station\r\n[ANTES]\r\nUsuario=A\r\n[demo]\r\nTipo_Conexao=FIREBIRD\r\n"
            "AliasBDE_Base=/new.fdb\r\nUsuario=NEW\r\nSenha=" +
                CodificaSenha("nova senha") + "\r\nExtra=kept\r\n[DEPOIS]\r\nUsuario=B\r\n");
  EXPECT_EQ(ReadAlias(file, "DEMO").senha, "nova senha");
}

TEST(CortessaEncode, AddingAnAliasAppendsItsSection) {
  TempFolder folder;
  const auto file = folder / "Cortessa.ini";
  WriteFileBytes(file, "[ANTES]\r\nUsuario=A\r\n");
  ASSERT_EQ(RunEncoder({file.string(), "NOVO", "/novo.fdb", "SYSDBA", "çãé"}), 0);
  const std::string content = ReadFileBytes(file);
  // rfind with position 0 tests for a prefix: the old section must stay in front of the new one.
  EXPECT_EQ(content.rfind("[ANTES]\r\nUsuario=A\r\n[NOVO]\r\n", 0), 0u) << content;
  EXPECT_EQ(ReadAlias(file, "NOVO").senha, "çãé");
  EXPECT_EQ(ReadAlias(file, "ANTES").usuario, "A");
}

TEST(CortessaEncode, WrongArgumentsAreRefusedAndWriteNothing) {
  TempFolder folder;
  const auto file = folder / "Cortessa.ini";
  EXPECT_EQ(RunEncoder({file.string(), "DEMO", "/x.fdb", "SYSDBA"}), 2);
  EXPECT_EQ(RunEncoder({file.string(), "", "/x.fdb", "SYSDBA", "senha"}), 2);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(CortessaEncode, UnwritableFileFails) {
  TempFolder folder;
  // A directory under the file's name cannot be opened for writing, whatever rights the user
  // running the tests has.
  std::filesystem::create_directory(folder / "Cortessa.ini");
  EXPECT_EQ(RunEncoder({(folder / "Cortessa.ini").string(), "DEMO", "/x.fdb", "SYSDBA", "senha"}), 1);
}

}  // namespace
}  // namespace vigilato
