// Folders the Windows platform provides: the executable's folder, the settings folder and the Windows
// folder.
#pragma once

#include <filesystem>

namespace vigilato {

// The folder holding the running executable (the settings file lies there).
std::filesystem::path ExecutableFolder();

// The folder of the station's data: Vigilato.ini, and the status the Windows service leaves for the
// desktop program. The executable's folder (the desktop program and vigilato-headless keep their settings
// beside themselves), unless this process was given another with UseSettingsFolder.
std::filesystem::path SettingsFolder();

// Makes `folder` this process's settings folder from now on. The Windows service, whose program lies
// apart from the station's data, is told that folder by its own configuration; it calls this once, at
// start-up, before any other thread runs.
void UseSettingsFolder(const std::filesystem::path& folder);

// The Windows folder, where the shared alias file lies. Elsewhere: $WINDIR when set, else /etc.
std::filesystem::path WindowsFolder();

}  // namespace vigilato
