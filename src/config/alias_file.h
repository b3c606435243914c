// The shared alias file of the station-management installation (Cortessa.ini in the Windows folder):
// one section per alias with the database, the user and the encrypted password. Read only.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vigilato {

// A stored password that is no hexadecimal text; the message names the alias.
class AliasFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::filesystem::path DefaultAliasFilePath();

// Empties `strings`, then fills it with the section names, sorted without regard to case.
void ListaAliases(std::vector<std::string>& strings,
                  const std::filesystem::path& alias_file = DefaultAliasFilePath());

// True when the alias has a section with at least one key. Shows nothing.
bool IsAliasConfigured(const std::string& alias,
                       const std::filesystem::path& alias_file = DefaultAliasFilePath());

// True when the alias is configured (IsAliasConfigured); then the outputs hold Tipo_Conexao,
// AliasBDE_Base, Usuario and the decoded Senha. Otherwise shows the alias error through the
// user-notification port, leaves the outputs unchanged and returns false. A Senha that is no
// hexadecimal text throws AliasFileError and leaves the outputs unchanged.
bool LeConfiguracaoAlias(const std::string& alias, std::string& tipo, std::string& base, std::string& usuario,
                         std::string& senha,
                         const std::filesystem::path& alias_file = DefaultAliasFilePath());

// The clear password of a stored Senha text (hexadecimal Blowfish-CBC ciphertext), with the passphrase
// built into the program or the one given. Throws HexTextError (config/hex_text.h) for a character that
// is no hexadecimal digit.
std::string DecodificaSenha(std::string_view text);
std::string DecodificaSenha(std::string_view text, std::string_view passphrase);

// The stored form of a clear password, as the station's own tools write it (upper-case hexadecimal).
std::string CodificaSenha(std::string_view clear);
std::string CodificaSenha(std::string_view clear, std::string_view passphrase);

}  // namespace vigilato
