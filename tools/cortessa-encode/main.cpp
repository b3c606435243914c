// cortessa-encode: adds or replaces an alias in an alias file, with the password encrypted by the
// passphrase built into Vigilato.
//
//   cortessa-encode <alias file> <alias> <database> <user> <password> [<connection type>]
#include <exception>
#include <iostream>

#include "alias_section_writer.h"

namespace {

constexpr const char* kUsage =
    "usage: cortessa-encode <alias file> <alias> <database> <user> <password> [<connection type>]\n"
    "Adds or replaces the alias's section (Tipo_Conexao, AliasBDE_Base, Usuario, Senha) in the alias file,\n"
    "keeping every other line; the password is stored encrypted. The database is a file path or\n"
    "host:path. The connection type defaults to \"FIREBIRD\".\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    std::cerr << kUsage;
    return 2;
  }
  vigilato::AliasEntry entry;
  entry.name = argv[2];
  entry.base = argv[3];
  entry.usuario = argv[4];
  entry.senha = argv[5];
  entry.tipo_conexao = argc == 7 ? argv[6] : "FIREBIRD";
  if (entry.name.empty()) {
    std::cerr << "cortessa-encode: the alias name is empty\n";
    return 2;
  }
  try {
    vigilato::WriteAliasSection(argv[1], entry);
  } catch (const std::exception& error) {
    std::cerr << "cortessa-encode: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
