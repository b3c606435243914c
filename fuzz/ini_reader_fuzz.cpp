// Settings and alias files as any bytes: reading never fails, and a key written into the file is read
// back as written while every section already there stays.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ini_file.h"

namespace {

std::filesystem::path FuzzFile() {
  // The process id keeps fuzzers running side by side off each other's file; the path is built
  // once and reused for each input.
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("vigilato-fuzz-ini-" + std::to_string(getpid()) + ".ini");
  return path;
}

void WriteBytes(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  // Truncating drops the previous input, and binary mode keeps line ends as given. The stream
  // closes on return, so the bytes are in the file before IniFile opens it.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& known : names) {
    if (known == name) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path path = FuzzFile();
  WriteBytes(path, data, size);
  vigilato::IniFile file(path);

  // Taken before the write, as the list to compare with afterwards.
  const std::vector<std::string> sections = file.SectionNames();
  for (const auto& section : sections) {
    (void)file.SectionHasKeys(section);
    (void)file.ReadString(section, "Senha", "default");
  }
  (void)file.ReadString("Geral", "Alias", "VARADE3");

  // The input may already hold this key with another value, or have no such section; either way
  // the new value must be the one read back.
  file.WriteString("Geral", "TipoEnvio", "Combustivel e Item");
  if (file.ReadString("Geral", "TipoEnvio") != "Combustivel e Item") std::abort();
  if (!file.SectionHasKeys("Geral")) std::abort();
  const std::vector<std::string> after = file.SectionNames();
  // Looks one way only, since the write may have added "Geral" itself.
  for (const auto& section : sections) {
    if (!Contains(after, section)) std::abort();
  }
  return 0;
}
