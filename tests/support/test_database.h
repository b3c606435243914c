// How the tests name a database file of their own and log into it, so one test source serves both
// systems. On Linux the name is the file's path, opened by the embedded engine in the test's own
// process (it checks no password; the alias files carry the usual one). Under Wine every database goes
// through the Firebird server on loopback the test run started (support/firebird_server.h), by the path
// the server knows the file by, with SYSDBA's real password.
//
//   FbConnection connection;
//   UseTestDatabase(connection, folder / "bare.fdb");
//   WriteAliasSection(alias_file, TestDatabaseAlias("VAZIO", folder / "bare.fdb"));
#pragma once

#include <filesystem>
#include <string>

#include "alias_section_writer.h"
#include "data/fb_connection.h"

namespace vigilato::testing {

// What a connection, an alias or the seeding library is given for `file`.
std::string TestDatabaseName(const std::filesystem::path& file);
// SYSDBA's password for the tests' databases.
std::string TestDatabasePassword();

// Points the connection at `file` with SYSDBA's login.
void UseTestDatabase(FbConnection& connection, const std::filesystem::path& file);
// An alias section naming `file` with SYSDBA's login.
AliasEntry TestDatabaseAlias(const std::string& alias, const std::filesystem::path& file);

}  // namespace vigilato::testing
