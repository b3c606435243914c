// Folders the Windows platform provides: the executable's folder and the Windows folder.
#pragma once

#include <filesystem>

namespace vigilato {

// The folder holding the running executable (the settings file lies there).
std::filesystem::path ExecutableFolder();

// The Windows folder, where the shared alias file lies. Elsewhere: $WINDIR when set, else /etc.
std::filesystem::path WindowsFolder();

}  // namespace vigilato
