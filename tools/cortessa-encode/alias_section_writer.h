// Writes one alias into an alias file the way the station's own tools do: the four keys of the alias's
// section, the password encrypted. Used by the cortessa-encode command and by the tests that need alias
// files.
#pragma once

#include <filesystem>
#include <string>

namespace vigilato {

struct AliasEntry {
  std::string name;          // the section name
  std::string tipo_conexao;  // Tipo_Conexao
  std::string base;          // AliasBDE_Base: a database file or host:path
  std::string usuario;       // Usuario
  std::string senha;         // the clear password; stored encrypted in Senha
};

// Adds the alias's section, or replaces the four keys in it when it exists; every other line of the
// file stays. Creates the file when missing. Throws IniWriteError when the file cannot be written.
void WriteAliasSection(const std::filesystem::path& alias_file, const AliasEntry& entry);

}  // namespace vigilato
