// The local calendar time, broken down, as the logs and the database dates need it.
#pragma once

#include <chrono>

namespace vigilato {

struct LocalDateTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

LocalDateTime ToLocalDateTime(std::chrono::system_clock::time_point when);
inline LocalDateTime LocalNow() { return ToLocalDateTime(std::chrono::system_clock::now()); }

}  // namespace vigilato
