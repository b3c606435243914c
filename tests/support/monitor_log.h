// The monitor log as the program under test wrote it in the current directory: every line of every
// day's file (a test may run across midnight).
#pragma once

#include <filesystem>
#include <string>

#include "log/daily_log.h"
#include "support/temp_folder.h"

namespace vigilato::test {

inline std::string MonitorLogText() {
  std::string text;
  const std::filesystem::path folder = "LOG";
  if (!std::filesystem::is_directory(folder)) return text;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(kMonitorLogStem)) {
      text += testing::ReadFileBytes(entry.path());
    }
  }
  return text;
}

// The lines whose text (after "hh:nn:ss ") begins with `prefix`.
inline int MonitorLogLinesStartingWith(const std::string& prefix) {
  const std::string text = MonitorLogText();
  int count = 0;
  std::size_t line_start = 0;
  while (line_start < text.size()) {
    std::size_t line_end = text.find('\n', line_start);
    if (line_end == std::string::npos) line_end = text.size();
    constexpr std::size_t kTimeWidth = 9;
    if (line_end - line_start >= kTimeWidth + prefix.size() &&
        text.compare(line_start + kTimeWidth, prefix.size(), prefix) == 0) {
      ++count;
    }
    line_start = line_end + 1;
  }
  return count;
}

}  // namespace vigilato::test
