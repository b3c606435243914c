/*
 * Makes a station database and its alias file in a temporary folder, then lets a test run SQL on
 * it. Execute, QueryText and QueryInt each pass a lambda to WithQuery, which connects, sets the
 * statement, keeps the lambda's result and commits.
 */
#include "support/seeded_database.h"

#include "alias_section_writer.h"
#include "data/fb_connection.h"
#include "data/fb_query.h"
#include "data/fb_transaction.h"
#include "support/station_template.h"
#include "support/test_database.h"

namespace vigilato::testing {
namespace {

// One attachment and one transaction per call: the helpers act as an outside program would.
template <typename Use>
auto WithQuery(const std::filesystem::path& database, std::string_view sql, Use&& use) {
  FbConnection connection;
  UseTestDatabase(connection, database);
  FbTransaction transaction(connection);
  FbQuery query(connection, transaction);
  query.SetSql(std::string(sql));
  // The result is taken before the query closes; if the lambda throws, the commit is skipped.
  auto result = use(query);
  query.Close();
  transaction.Commit();
  return result;
}

}  // namespace

SeededDatabase::SeededDatabase(const station_db::DataOptions& options) : options_(options) {
  station_db::SeedOptions seed;
  // Assigns only the DataOptions part, so the members SeedOptions adds keep their defaults, apart
  // from the password set next.
  static_cast<station_db::DataOptions&>(seed) = options;
  seed.password = TestDatabasePassword();
  MakeStationFile(seed, DatabasePath());
  data_ = station_db::MakeStationData(options);
  WriteAliasSection(AliasFile(), TestDatabaseAlias(kAlias, DatabasePath()));
}

void SeededDatabase::Execute(std::string_view sql) const {
  WithQuery(DatabasePath(), sql, [](FbQuery& query) {
    query.ExecSQL();
    // WithQuery stores what the lambda returns, so it cannot be void.
    return 0;
  });
}

std::string SeededDatabase::QueryText(std::string_view sql) const {
  return WithQuery(DatabasePath(), sql, [](FbQuery& query) {
    query.Open();
    return query.Eof() ? std::string() : query.FieldText(query.FieldName(0));
  });
}

std::int32_t SeededDatabase::QueryInt(std::string_view sql) const {
  return WithQuery(DatabasePath(), sql, [](FbQuery& query) {
    query.Open();
    return query.Eof() ? 0 : query.FieldInt(query.FieldName(0));
  });
}

}  // namespace vigilato::testing
