/*
 * Appends time-stamped lines to one file per stem and day. AppendDailyLogLine makes the folder,
 * builds the path and a finished line in Windows-1252, and passes both to WriteLine, which opens
 * and writes the file under that file's lock. Failures end here: a file that cannot be opened
 * loses the line.
 */
#include "log/daily_log.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/cp1252.h"
#include "platform/file_open.h"
#include "platform/local_time.h"

namespace vigilato {
namespace {

const std::filesystem::path kLogFolder = "LOG";

std::string TwoDigits(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

// One lock per file name, so writers on several threads never interleave inside a line.
std::mutex& LockFor(const std::filesystem::path& file) {
  static std::mutex registry_lock;
  static std::map<std::filesystem::path, std::unique_ptr<std::mutex>> locks;
  const std::lock_guard guard(registry_lock);
  // Entries are never erased, so the returned reference stays valid after registry_lock is
  // released, and writers to different files do not hold each other up.
  auto& lock = locks[file];
  if (!lock) lock = std::make_unique<std::mutex>();
  return *lock;
}

void WriteLine(const std::filesystem::path& file, const std::string& line) {
  const std::lock_guard guard(LockFor(file));
  // "ab" appends to an existing file and creates a missing one.
  const OpenedFile out = OpenFile(file, "ab");
  if (!out) return;
  std::fwrite(line.data(), 1, line.size(), out.get());
}

}  // namespace

std::filesystem::path DailyLogFolder() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  // Where the current directory cannot be read, the relative name is returned instead.
  return error ? kLogFolder : current / kLogFolder;
}

std::filesystem::path DailyLogPath(std::string_view stem, std::chrono::system_clock::time_point when) {
  const LocalDateTime date = ToLocalDateTime(when);
  // The stem _Vigilato on 5 March gives LOG/_Vigilato0503.log. The name has no year, so the same
  // date a year later appends to the same file.
  return kLogFolder / (std::string(stem) + TwoDigits(date.day) + TwoDigits(date.month) + ".log");
}

void AppendDailyLogLine(std::string_view stem, std::string_view text,
                        std::chrono::system_clock::time_point file_date,
                        std::chrono::system_clock::time_point line_time) {
  try {
    std::error_code ignored;
    // An existing folder is no error, and a real failure shows up when the file is opened.
    std::filesystem::create_directory(kLogFolder, ignored);
    const std::filesystem::path file = DailyLogPath(stem, file_date);
    const LocalDateTime time = ToLocalDateTime(line_time);
    const std::string line = TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" +
                             TwoDigits(time.second) + " " + Utf8ToCp1252(text) + "\r\n";
    WriteLine(file, line);
  } catch (...) {
    // A lost log line must never stop the caller.
  }
}

void AppendDailyLogLine(std::string_view stem, std::string_view text) {
  const auto file_date = std::chrono::system_clock::now();
  AppendDailyLogLine(stem, text, file_date, std::chrono::system_clock::now());
}

void GravaLog(std::string_view text) { AppendDailyLogLine(kMonitorLogStem, text); }

}  // namespace vigilato
