// What a test does on the Linux side of the machine, the same whether the test program runs on Linux
// or under Wine: the Firebird servers on loopback are Linux programs, started and stopped by a Linux
// script, and read the databases the tests make by their Linux paths. Under Wine the paths cross by
// Wine's own conversions, and Linux commands are started through Wine (which starts Linux programs but
// gives no handle to wait on: the command leaves its exit status in a file the test waits for).
#pragma once

#include <filesystem>
#include <string>

namespace vigilato::testing {

// The Linux path (UTF-8) of a path of the test program's.
std::string LinuxPath(const std::filesystem::path& path);

// The path by which the test program opens a Linux file.
std::filesystem::path LocalPath(const std::string& linux_path);

// Runs `command` with /bin/sh and waits for it; true when it ends with status 0.
bool RunLinuxCommand(const std::string& command);

}  // namespace vigilato::testing
