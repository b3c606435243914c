/*
 * Reads aliases from the shared INI file and converts their passwords between stored and clear
 * form. A lookup first checks that the alias exists, then decodes the password, and only then
 * fills the caller's outputs. Each call opens the file anew, so no alias data is kept between
 * calls. Text is UTF-8 outside and Windows-1252 inside the cipher, so both conversions pass
 * through that code page.
 */
#include "config/alias_file.h"

#include <algorithm>

#include "config/hex_text.h"
#include "config/password_cipher.h"
#include "platform/app_paths.h"
#include "platform/cp1252.h"
#include "platform/ini_file.h"
#include "platform/user_notifier.h"
#include "vigilato/build_config.h"

namespace vigilato {
namespace {

constexpr const char* kAliasFileName = "Cortessa.ini";

// Folds ASCII letters only, independent of the locale; accented letters sort by their byte values.
char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Without regard to case; names equal but for case keep a fixed order, upper case first.
bool ComesBefore(const std::string& a, const std::string& b) {
  // Characters are folded as they are compared, so no upper-case copies are built for each
  // comparison of the sort.
  const bool folded_less = std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return FoldCase(x) < FoldCase(y); });
  if (folded_less) return true;
  const bool folded_greater = std::lexicographical_compare(
      b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) { return FoldCase(x) < FoldCase(y); });
  // Reached with "posto" and "POSTO", which fold alike: the plain comparison puts "POSTO" first,
  // as 'P' (80) is below 'p' (112). Two different names thus never count as equal, and the sorted
  // list does not depend on their order in the file.
  return !folded_greater && a < b;
}

std::string MissingAliasMessage(const std::string& alias) {
  return "O Alias [" + alias + "] não está configurado. Sessão não existe.";
}

// Turns the hexadecimal error, which knows only the character and its position, into one that also
// names the alias.
std::string DecodeAliasPassword(const std::string& alias, const std::string& stored) {
  try {
    return DecodificaSenha(stored);
  } catch (const HexTextError& error) {
    throw AliasFileError("A senha do Alias [" + alias +
                         "] no arquivo de aliases é inválida: " + error.what() + ".");
  }
}

}  // namespace

std::filesystem::path DefaultAliasFilePath() { return WindowsFolder() / kAliasFileName; }

void ListaAliases(std::vector<std::string>& strings, const std::filesystem::path& alias_file) {
  strings = IniFile(alias_file).SectionNames();
  std::sort(strings.begin(), strings.end(), ComesBefore);
}

bool IsAliasConfigured(const std::string& alias, const std::filesystem::path& alias_file) {
  // An empty name must not find a section written as "[]".
  return !alias.empty() && IniFile(alias_file).SectionHasKeys(alias);
}

bool LeConfiguracaoAlias(const std::string& alias, std::string& tipo, std::string& base, std::string& usuario,
                         std::string& senha, const std::filesystem::path& alias_file) {
  if (!IsAliasConfigured(alias, alias_file)) {
    CurrentUserNotifier().ShowError(MissingAliasMessage(alias));
    return false;
  }
  const IniFile file(alias_file);
  // Decoded into a local before any output is assigned: a bad password throws here, while the
  // caller's four strings are still untouched.
  std::string clear_password = DecodeAliasPassword(alias, file.ReadString(alias, "Senha"));
  tipo = file.ReadString(alias, "Tipo_Conexao");
  base = file.ReadString(alias, "AliasBDE_Base");
  usuario = file.ReadString(alias, "Usuario");
  senha = std::move(clear_password);
  return true;
}

std::string DecodificaSenha(std::string_view text) {
  return DecodificaSenha(text, build_config::kAliasPassphrase);
}

// Undoes CodificaSenha step by step, from the inside out: digits to bytes, bytes through the
// cipher, clear Windows-1252 text to UTF-8.
std::string DecodificaSenha(std::string_view text, std::string_view passphrase) {
  // Read as ANSI text, so a bad character is reported by its position among the characters.
  return Cp1252ToUtf8(PasswordCipher(passphrase).Decrypt(HexToBytes(Utf8ToCp1252(text))));
}

std::string CodificaSenha(std::string_view clear) {
  return CodificaSenha(clear, build_config::kAliasPassphrase);
}

// The cipher keeps the length, so the result has two digits per Windows-1252 character: "abc"
// gives six.
std::string CodificaSenha(std::string_view clear, std::string_view passphrase) {
  return BytesToHex(PasswordCipher(passphrase).Encrypt(Utf8ToCp1252(clear)));
}

}  // namespace vigilato
