// Alias files as they are found at stations: bad hexadecimal passwords, missing keys, sections twice,
// an empty or binary file. Each gives the alias's values, the missing-alias message, or an error that
// names the alias; never a crash and never a half-filled result.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/alias_file.h"
#include "support/recording_notifier.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

using testing::RecordingNotifier;
using testing::TempFolder;
using testing::WriteFileBytes;

// What reading the alias "LOJA" gives.
struct AliasOutcome {
  // A read ends with values, with the missing-alias message, or with an AliasFileError.
  enum class Kind { kRead, kMissing, kBadPassword };
  Kind kind = Kind::kRead;
  std::string tipo, base, usuario, senha;  // for kRead
};

AliasOutcome ReadOf(std::string tipo, std::string base, std::string usuario, std::string senha) {
  return {AliasOutcome::Kind::kRead, std::move(tipo), std::move(base), std::move(usuario), std::move(senha)};
}
// The two failing outcomes carry empty texts, and ReadLoja returns these same constants, so the
// test compares all four fields for every kind without a special case.
const AliasOutcome kMissing{AliasOutcome::Kind::kMissing, {}, {}, {}, {}};
const AliasOutcome kBadPassword{AliasOutcome::Kind::kBadPassword, {}, {}, {}, {}};

using Names = std::vector<std::string>;

struct BadAliasCase {
  const char* name;
  std::string bytes;
  AliasOutcome expected;
  // The sorted section names; nothing when the file's garbage may hold section lines of its own.
  std::optional<std::vector<std::string>> listed;
};

std::vector<BadAliasCase> BadAliasCases() {
  // The stored text is made with the passphrase that applies when none is given, so the cases hold
  // whatever that passphrase is.
  const std::string senha = CodificaSenha("masterkey");
  // These are keys without a section header, so that a case can put [LOJA] in front, repeat it, or
  // surround the whole with garbage.
  const std::string good =
      "Tipo_Conexao=FIREBIRD\r\nAliasBDE_Base=/dados/loja.fdb\r\nUsuario=SYSDBA\r\nSenha=" + senha + "\r\n";
  std::string binary_garbage;
  // 97 is odd, so the 2048 bytes run through all 256 values eight times, line breaks, brackets and
  // NUL among them. The sequence starts 13, 110, 207 and is the same on each run.
  for (int i = 0; i < 2048; ++i) binary_garbage += static_cast<char>((i * 97 + 13) % 256);
  // The literals are split behind \xFF and \0 because the escape would otherwise swallow the
  // digits that follow: \0 and 34 together would be the single octal byte \034. The length 19
  // carries the text past the NUL up to the digits 34. In the duplicate cases the later Senha=ZZ
  // is no hexadecimal text, so a read that used it would end as kBadPassword and not with the
  // expected values.
  return {
      {"empty file", "", kMissing, Names{}},
      {"only blanks and comments", "\r\n  \r\n; [LOJA]\r\n", kMissing, Names{}},
      {"binary garbage", binary_garbage, kMissing, std::nullopt},
      {"the section without keys", "[LOJA]\r\n[OUTRA]\r\nUsuario=X\r\n", kMissing, Names{"LOJA", "OUTRA"}},
      {"a letter that is no hex digit", "[LOJA]\r\nSenha=12G4\r\n", kBadPassword, Names{"LOJA"}},
      {"a hex prefix", "[LOJA]\r\nSenha=0x1234\r\n", kBadPassword, Names{"LOJA"}},
      {"a binary byte in the password",
       std::string("[LOJA]\r\nSenha=12\xFF"
                   "4\r\n"),
       kBadPassword, Names{"LOJA"}},
      {"a NUL byte in the password",
       std::string("[LOJA]\r\nSenha=12\0"
                   "34\r\n",
                   19),
       kBadPassword, Names{"LOJA"}},
      {"a clear password where the encrypted one belongs", "[LOJA]\r\nSenha=masterkey\r\n", kBadPassword,
       Names{"LOJA"}},
      {"no password", "[LOJA]\r\nTipo_Conexao=FIREBIRD\r\nAliasBDE_Base=/dados/loja.fdb\r\n",
       ReadOf("FIREBIRD", "/dados/loja.fdb", "", ""), Names{"LOJA"}},
      {"only the password", "[LOJA]\r\nSenha=" + senha + "\r\n", ReadOf("", "", "", "masterkey"),
       Names{"LOJA"}},
      {"an odd last digit is dropped", "[LOJA]\r\nSenha=" + senha + "F\r\n", ReadOf("", "", "", "masterkey"),
       Names{"LOJA"}},
      {"duplicate sections: the first wins", "[LOJA]\r\n" + good + "[loja]\r\nUsuario=OUTRO\r\nSenha=ZZ\r\n",
       ReadOf("FIREBIRD", "/dados/loja.fdb", "SYSDBA", "masterkey"), Names{"LOJA"}},
      {"duplicate sections: an empty first one hides the second", "[LOJA]\r\n[LOJA]\r\n" + good, kMissing,
       Names{"LOJA"}},
      {"duplicate keys: the first wins", "[LOJA]\r\n" + good + "Usuario=OUTRO\r\nSenha=ZZ\r\n",
       ReadOf("FIREBIRD", "/dados/loja.fdb", "SYSDBA", "masterkey"), Names{"LOJA"}},
      {"garbage around a good section", binary_garbage + "\r\n[LOJA]\r\n" + good + binary_garbage,
       ReadOf("FIREBIRD", "/dados/loja.fdb", "SYSDBA", "masterkey"), std::nullopt},
  };
}

// Turns one read into an outcome and checks on the way what belongs to that ending: exactly one
// new message for a missing alias, and untouched outputs for a bad password.
AliasOutcome ReadLoja(const std::filesystem::path& file, const RecordingNotifier& notifier) {
  std::string tipo = "unchanged", base = "unchanged", usuario = "unchanged", senha = "unchanged";
  // One notifier serves all the cases, so its list grows and only the difference counts.
  const std::size_t errors_before = notifier.Errors().size();
  try {
    if (!LeConfiguracaoAlias("LOJA", tipo, base, usuario, senha, file)) {
      EXPECT_EQ(notifier.Errors().size(), errors_before + 1);
      EXPECT_EQ(notifier.Errors().back(), "O Alias [LOJA] não está configurado. Sessão não existe.");
      return kMissing;
    }
  } catch (const AliasFileError& error) {
    // With position 0, rfind tests for a prefix. The rest of the text depends on the character
    // that was refused, which differs from file to file.
    EXPECT_EQ(
        std::string(error.what()).rfind("A senha do Alias [LOJA] no arquivo de aliases é inválida: ", 0), 0u)
        << error.what();
    // An output filled before the password failed would leave the caller with a mix of old and new
    // values; the joined texts show a change in any of the four.
    EXPECT_EQ(tipo + base + usuario + senha, "unchangedunchangedunchangedunchanged");
    return kBadPassword;
  }
  return ReadOf(tipo, base, usuario, senha);
}

TEST(AliasFileBadInput, EachFileGivesTheValuesTheMessageOrAnErrorNamingTheAlias) {
  RecordingNotifier notifier;
  for (const BadAliasCase& bad : BadAliasCases()) {
    SCOPED_TRACE(bad.name);
    TempFolder folder;
    const auto file = folder / "Cortessa.ini";
    WriteFileBytes(file, bad.bytes);

    const AliasOutcome outcome = ReadLoja(file, notifier);
    // A scoped enum has no stream operator of its own; as an int, a failure prints the kind as a
    // number.
    EXPECT_EQ(static_cast<int>(outcome.kind), static_cast<int>(bad.expected.kind));
    EXPECT_EQ(outcome.tipo, bad.expected.tipo);
    EXPECT_EQ(outcome.base, bad.expected.base);
    EXPECT_EQ(outcome.usuario, bad.expected.usuario);
    EXPECT_EQ(outcome.senha, bad.expected.senha);

    // The entry already in the list must be gone afterwards: ListaAliases replaces the content and
    // does not append to it.
    std::vector<std::string> listed{"left over"};
    ListaAliases(listed, file);
    if (bad.listed) {
      EXPECT_EQ(listed, *bad.listed);
    } else if (bad.expected.kind == AliasOutcome::Kind::kRead) {
      // With garbage in the file the exact list is not fixed, only that the good section is in it.
      EXPECT_NE(std::find(listed.begin(), listed.end(), "LOJA"), listed.end());
    }
  }
}

}  // namespace
}  // namespace vigilato
