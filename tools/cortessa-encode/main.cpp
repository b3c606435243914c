// cortessa-encode: adds or replaces an alias in an alias file, with the password encrypted by the
// passphrase built into Vigilato.
//
//   cortessa-encode <alias file> <alias> <database> <user> <password> [<connection type>]
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "alias_section_writer.h"
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr const char* kUsage =
    "usage: cortessa-encode <alias file> <alias> <database> <user> <password> [<connection type>]\n"
    "Adds or replaces the alias's section (Tipo_Conexao, AliasBDE_Base, Usuario, Senha) in the alias file,\n"
    "keeping every other line; the password is stored encrypted. The database is a file path or\n"
    "host:path. The connection type defaults to \"FIREBIRD\".\n";

// The arguments in UTF-8, the program's name first.
int Run(const std::vector<std::string>& argv) {
  const std::size_t argc = argv.size();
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
    vigilato::WriteAliasSection(std::filesystem::path(std::u8string(argv[1].begin(), argv[1].end())), entry);
  } catch (const std::exception& error) {
    std::cerr << "cortessa-encode: " << error.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

#ifdef _WIN32
namespace {

std::string Utf8(const wchar_t* text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
  utf8.pop_back();  // the terminating zero
  return utf8;
}

}  // namespace

// The arguments as Windows holds them, in UTF-16: in the ANSI code page a name or password outside it
// would be lost before the program saw it.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(Utf8(argv[i]));
  return Run(arguments);
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv, argv + argc)); }
#endif
