// Two processes open one database file through the embedded engine only when the engine runs in
// SuperClassic mode. The installed engine runs in Super mode, so a test makes its own engine root: the
// installed root's entries, linked, with a firebird.conf that asks for SuperClassic. The character-set
// module is copied: the engine does not load it through a link. Every process that opens the file must
// point FIREBIRD at that root before its first database call.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace vigilato::testing {

// The installed engine's root, /usr/lib/<architecture>/firebird/3.0 on Debian; empty when none is there.
inline std::filesystem::path InstalledEngineRoot() {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/usr/lib", error)) {
    const fs::path root = entry.path() / "firebird" / "3.0";
    if (fs::exists(root / "plugins" / "libEngine12.so", error)) return root;
  }
  return {};
}

// Makes the root in `folder`; false when there is no installed root.
inline bool MakeSharedEngineRoot(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const fs::path installed = InstalledEngineRoot();
  if (installed.empty() || !fs::exists(installed / "firebird.conf")) return false;
  fs::create_directories(folder);
  for (const fs::directory_entry& entry : fs::directory_iterator(installed)) {
    const fs::path name = entry.path().filename();
    if (name == "firebird.conf") continue;
    if (name == "intl") {
      fs::create_directories(folder / name);
      for (const fs::directory_entry& file : fs::directory_iterator(entry.path())) {
        fs::copy_file(fs::canonical(file.path()), folder / name / file.path().filename());
      }
      continue;
    }
    fs::create_symlink(entry.path(), folder / name);
  }
  std::ifstream original(fs::canonical(installed / "firebird.conf"), std::ios::binary);
  std::ofstream conf(folder / "firebird.conf", std::ios::binary);
  conf << original.rdbuf() << "\nServerMode = SuperClassic\n";
  return static_cast<bool>(conf);
}

}  // namespace vigilato::testing
