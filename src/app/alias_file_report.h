// What a worker that runs apart from the desktop user (the Windows service) logs about the station's
// alias file at start-up: which file it reads (the real path in the Windows folder) and, where a user's
// virtualised copy of it (platform/virtual_store.h) is there and differs, that one too: a 32-bit desktop
// program of old reads that copy, so the service and the desktop may name different databases, and the
// technician sees why in the log.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vigilato {

// The log's lines for `alias_file` read by the worker, given the places its per-user copies may be.
std::vector<std::string> DescribeAliasFileInUse(const std::filesystem::path& alias_file,
                                                const std::vector<std::filesystem::path>& copies);

// Writes those lines, over the copies this machine's profiles may hold, to the monitor log.
void LogAliasFileInUse(const std::filesystem::path& alias_file);

}  // namespace vigilato
