// The daily log files: LOG/<stem><ddMM>.log under the current directory, one timestamped line per call.
// Writing never fails its caller and never leaves a file open.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace vigilato {

inline constexpr std::string_view kMonitorLogStem = "_Vigilato";
inline constexpr std::string_view kClientLogStem = "_AppAbastix";

// The folder the log files go to now, in full: "LOG" under the current directory, wherever the program
// was started from.
std::filesystem::path DailyLogFolder();

// The file a line written at `when` goes to, relative to the current directory.
std::filesystem::path DailyLogPath(std::string_view stem, std::chrono::system_clock::time_point when);

// Appends "hh:nn:ss <text>" CR LF to the stem's file of today; swallows every error. The date of the
// file name and the time of the line are two readings of the clock, so a line written at midnight may
// carry the new day's time in the old day's file.
void AppendDailyLogLine(std::string_view stem, std::string_view text);

// The same with the two readings given, for tests of the calendar edges.
void AppendDailyLogLine(std::string_view stem, std::string_view text,
                        std::chrono::system_clock::time_point file_date,
                        std::chrono::system_clock::time_point line_time);

// The monitor log.
void GravaLog(std::string_view text);

}  // namespace vigilato
