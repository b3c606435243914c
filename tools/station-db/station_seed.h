// Makes station databases: the schema, the default station's data or N items, the system parameters and
// the parameters of one host. Used by the station-seed command, the tests and the benchmarks.
#pragma once

#include <string>

#include "station_data.h"

namespace vigilato::station_db {

struct SeedOptions : DataOptions {
  // A file path (embedded engine) or a server address, "host:path" or "host/port:path".
  std::string database;
  std::string user = "SYSDBA";
  std::string password;  // checked by a server only
  int page_size = 8192;
  // Synchronous writes, as a station's database runs; off makes demo and test databases fast to make.
  bool forced_writes = false;
};

struct SeedSummary {
  int fuels = 0;
  int shop_items = 0;
  int tanks = 0;
  int nozzles = 0;
};

// Creates the database (it must not exist yet) with the schema and no rows.
void CreateStationDatabase(const SeedOptions& options);

// Creates the database with the schema and writes MakeStationData(options) in one transaction.
SeedSummary SeedStationDatabase(const SeedOptions& options);

}  // namespace vigilato::station_db
