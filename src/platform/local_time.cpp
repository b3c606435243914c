/*
 * Breaks a clock reading into local calendar fields, shifting the C library's counts: its year 126
 * and month 0 become 2026 and 1.
 */
#include "platform/local_time.h"

#include <ctime>

namespace vigilato {

LocalDateTime ToLocalDateTime(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm parts{};
#ifdef _WIN32
  localtime_s(&parts, &seconds);
#else
  localtime_r(&seconds, &parts);
#endif
  return LocalDateTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                       parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

}  // namespace vigilato
