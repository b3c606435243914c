// The schema of a station database as the station-management product has it (the part this program
// relies on): SQL dialect 1, character set WIN1252.
#pragma once

#include <string>
#include <vector>

namespace vigilato::station_db {

// The DDL statements in the order they must run, each a complete statement text without a terminator.
// The stored procedure's body refers to its variables as ":name", so the statements are run as they
// are, without parameter translation.
const std::vector<std::string>& SchemaStatements();

}  // namespace vigilato::station_db
