/*
 * Picks the database name and password by platform at compile time; the connection and alias
 * helpers are built on that pair, so they need no platform branch of their own.
 */
#include "support/test_database.h"

#include <stdexcept>

#include "support/firebird_server.h"

namespace vigilato::testing {

#ifdef _WIN32

std::string TestDatabaseName(const std::filesystem::path& file) {
  return LoopbackFirebirdServer::DatabaseName(file);
}

std::string TestDatabasePassword() {
  const LoopbackFirebirdServer server;
  // An unavailable server becomes an exception with its reason, so the test reports that instead
  // of a failed login.
  if (!server.Available()) throw std::runtime_error(server.Reason());
  return server.SysdbaPassword();
}

#else

std::string TestDatabaseName(const std::filesystem::path& file) { return file.string(); }

std::string TestDatabasePassword() { return "masterkey"; }

#endif

void UseTestDatabase(FbConnection& connection, const std::filesystem::path& file) {
  connection.SetDatabaseName(TestDatabaseName(file));
  connection.SetLogin("SYSDBA", TestDatabasePassword());
}

AliasEntry TestDatabaseAlias(const std::string& alias, const std::filesystem::path& file) {
  return AliasEntry{alias, "Firebird", TestDatabaseName(file), "SYSDBA", TestDatabasePassword()};
}

}  // namespace vigilato::testing
