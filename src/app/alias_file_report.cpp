/*
 * Reads the alias file and each per-user copy whole and compares their bytes, giving one line for
 * the file itself and one for each readable copy that differs. Building the lines is kept apart
 * from logging them, so the text can be had without a log.
 */
#include "app/alias_file_report.h"

#include <optional>

#include "log/daily_log.h"
#include "platform/atomic_file.h"
#include "platform/virtual_store.h"

namespace vigilato {
namespace {

std::string Utf8(const std::filesystem::path& path) {
  // u8string yields char8_t, which does not convert to std::string, hence the copy byte by byte.
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

}  // namespace

std::vector<std::string> DescribeAliasFileInUse(const std::filesystem::path& alias_file,
                                                const std::vector<std::filesystem::path>& copies) {
  const std::optional<std::string> real = ReadWholeFile(alias_file);
  std::vector<std::string> lines;
  lines.push_back("Arquivo de aliases lido pelo serviço: " + Utf8(alias_file) +
                  (real ? std::string() : " (não encontrado)"));
  for (const std::filesystem::path& copy : copies) {
    // When the real file cannot be read, a readable copy counts as different, even an empty one.
    const std::optional<std::string> copied = ReadWholeFile(copy);
    // No copy there, or one this account may not read: nothing to tell.
    if (!copied || copied == real) continue;
    lines.push_back("A cópia virtualizada " + Utf8(copy) + " difere de " + Utf8(alias_file) +
                    ": programas de 32 bits desse usuário leem a cópia; o serviço lê " + Utf8(alias_file));
  }
  return lines;
}

void LogAliasFileInUse(const std::filesystem::path& alias_file) {
  for (const std::string& line : DescribeAliasFileInUse(alias_file, VirtualStoreCopies(alias_file))) {
    GravaLog(line);
  }
}

}  // namespace vigilato
