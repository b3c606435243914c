// station-seed: makes a station database with the schema and demo data.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "station_seed.h"

namespace {

// The defaults named here are plain text; the ones in force are the initial values of SeedOptions
// and DataOptions, so a change there needs one here.
constexpr const char* kUsage =
    "usage: station-seed [options] DATABASE\n"
    "  DATABASE             a file path (embedded engine) or host:path / host/port:path (server)\n"
    "  --items N            number of items in all (default: 12 fuels and 300 shop items)\n"
    "  --fuel-share F       share of the items that are fuels, 0 to 1 (default: 12 fuels)\n"
    "  --host NAME          the host whose parameters are written (default CAIXA01)\n"
    "  --other-app-url URL  host parameter 20008 (default http://127.0.0.1:8380)\n"
    "  --product TEXT       system parameter 5 (default VAVEZEZIV3)\n"
    "  --user NAME          database user (default SYSDBA)\n"
    "  --password TEXT      database password (a server checks it)\n"
    "  --schema-only        the tables and the procedure, no rows\n"
    "  --forced-writes      synchronous writes, as a station runs its database (default off)\n"
    "  --replace            delete an existing database file first (file paths only)\n";

struct CommandLine {
  vigilato::station_db::SeedOptions seed;
  bool schema_only = false;
  bool replace = false;
};

bool IsLocalFile(const std::string& database) {
  // "C:\..." is a Windows drive, not a host; any other colon names a server.
  const std::size_t colon = database.find(':');
  // "C:\data\x.fdb" has its first colon at position 1 and is local; "localhost:/data/x.fdb" has it
  // at 9 and is not.
  return colon == std::string::npos || colon == 1;
}

// Overwrites the defaults in `line` with what the arguments give. False for an unknown option, an
// option at the end without its value, or a second database name, since each of these falls
// through to the last branch.
bool Parse(int argc, char** argv, CommandLine& line) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    // Moves i onto the value, so the loop does not take it for an argument of its own. Call it
    // once, and only where has_value holds, or it reads past the last argument.
    auto value = [&]() { return std::string(argv[++i]); };
    if (arg == "--schema-only") {
      line.schema_only = true;
    } else if (arg == "--forced-writes") {
      line.seed.forced_writes = true;
    } else if (arg == "--replace") {
      line.replace = true;
    } else if (arg == "--items" && has_value) {
      line.seed.item_count = std::atoi(argv[++i]);
    } else if (arg == "--fuel-share" && has_value) {
      // Matters only together with --items: MakeStationData ignores the share while item_count is
      // -1.
      line.seed.fuel_share = std::atof(argv[++i]);
    } else if (arg == "--host" && has_value) {
      line.seed.host_name = value();
    } else if (arg == "--other-app-url" && has_value) {
      line.seed.other_app_base_address = value();
    } else if (arg == "--product" && has_value) {
      line.seed.product = value();
    } else if (arg == "--user" && has_value) {
      line.seed.user = value();
    } else if (arg == "--password" && has_value) {
      line.seed.password = value();
    } else if (!arg.empty() && arg[0] != '-' && line.seed.database.empty()) {
      line.seed.database = std::string(arg);
    } else {
      return false;
    }
  }
  // -1 stands for the default station, so it passes; "--items -2" gets the usage text.
  return !line.seed.database.empty() && line.seed.item_count >= -1;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  if (!Parse(argc, argv, line)) {
    std::cerr << kUsage;
    return 2;
  }
  // Deleting the old file can throw as well, so it is inside the try. The exit code is 2 for a bad
  // command line, 1 for a failure here and 0 otherwise.
  try {
    // Must come before the creation, which needs the name to be free. A missing file is no error
    // for remove, so --replace also works the first time.
    if (line.replace && IsLocalFile(line.seed.database)) std::filesystem::remove(line.seed.database);
    const auto start = std::chrono::steady_clock::now();
    if (line.schema_only) {
      vigilato::station_db::CreateStationDatabase(line.seed);
      std::cout << "Created " << line.seed.database << " (schema only)\n";
      return 0;
    }
    const auto summary = vigilato::station_db::SeedStationDatabase(line.seed);
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "Created " << line.seed.database << ": " << summary.fuels << " fuels, " << summary.shop_items
              << " shop items, " << summary.tanks << " tanks, " << summary.nozzles << " nozzles, host "
              << line.seed.host_name << " (" << elapsed << " s)\n";
  } catch (const std::exception& error) {
    std::cerr << "station-seed: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
