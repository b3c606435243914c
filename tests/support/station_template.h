// Station databases for the tests, made once and copied: most tests start from a freshly seeded station,
// and creating a database and seeding it costs far more than copying its file. The first test that
// needs a station of some options seeds it under the system's temporary folder
// ("vigilato-station-templates"); every test after it, in any test program and build of the machine,
// copies that file. A template is named by a digest of everything it holds (the schema's statements, the
// rows the options give, the page size, the owner), so a changed schema or seed never meets an old file.
//
//   station_db::SeedOptions seed = ...;   // seed.database is ignored: `file` is written
//   MakeStationFile(seed, folder / "station.fdb");
#pragma once

#include <filesystem>
#include <string>

#include "station_seed.h"

namespace vigilato::testing {

// Writes the station `seed` describes to `file` (which must not exist), as SeedStationDatabase would.
void MakeStationFile(const station_db::SeedOptions& seed, const std::filesystem::path& file);

// The digest that names the template of `seed`: equal for seeds that make the same database.
std::string StationTemplateKey(const station_db::SeedOptions& seed);

}  // namespace vigilato::testing
