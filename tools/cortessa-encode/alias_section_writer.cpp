/*
 * Stores an alias as a section named after it; the password passes through CodificaSenha first,
 * while the other three values are written as given.
 */
#include "alias_section_writer.h"

#include "config/alias_file.h"
#include "platform/ini_file.h"

namespace vigilato {

void WriteAliasSection(const std::filesystem::path& alias_file, const AliasEntry& entry) {
  IniFile file(alias_file);
  file.WriteString(entry.name, "Tipo_Conexao", entry.tipo_conexao);
  file.WriteString(entry.name, "AliasBDE_Base", entry.base);
  file.WriteString(entry.name, "Usuario", entry.usuario);
  file.WriteString(entry.name, "Senha", CodificaSenha(entry.senha));
}

}  // namespace vigilato
