// The Firebird server installed from the Debian package, as the tests and the benchmark reach it.
#pragma once

#include <filesystem>
#include <string>

namespace vigilato::station_db {

// Where the package keeps the SYSDBA password it set up the server with.
inline constexpr const char* kInstalledPasswordFile = "/etc/firebird/3.0/SYSDBA.password";

// The value of ISC_PASSWORD="..." in that file (or in `file`, the same file as a program under Wine
// names it); empty when it cannot be read.
std::string InstalledSysdbaPassword(const std::filesystem::path& file = kInstalledPasswordFile);

}  // namespace vigilato::station_db
