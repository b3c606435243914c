// The daily log files: names, line format, appending, and never failing the caller.
#include "log/daily_log.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "support/temp_folder.h"

namespace vigilato {
namespace {

using testing::ReadFileBytes;
using testing::ScopedCurrentDirectory;
using testing::TempFolder;
using testing::WriteFileBytes;
using Clock = std::chrono::system_clock;

// A moment of local time.
Clock::time_point LocalTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
  // std::tm counts years from 1900 and months from 0, so 23 November 2026 goes in as tm_year 126
  // and tm_mon 10.
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // -1 lets mktime work out whether summer time applies on that date. A fixed 0 would shift dates
  // in summer time by an hour, and the times expected in the log lines would no longer match.
  parts.tm_isdst = -1;
  return Clock::from_time_t(std::mktime(&parts));
}

// "hh:nn:ss" with hours 00 to 23.
bool IsTimeOfDay(const std::string& text) {
  // Reads two characters without a bounds check, so it may run only once the length is known to be
  // 8.
  const auto two_digits = [&](std::size_t at, char highest_first) {
    return text[at] >= '0' && text[at] <= highest_first && text[at + 1] >= '0' && text[at + 1] <= '9';
  };
  // The size test comes first because && stops there for a shorter text, before any indexing. The
  // hour needs a second condition: "24:00:00" passes two_digits(0, '2') but fails since '4' is
  // above '3', while "19:00:00" passes because its first digit is below '2'.
  return text.size() == 8 && text[2] == ':' && text[5] == ':' && two_digits(0, '2') &&
         (text[0] < '2' || text[1] <= '3') && two_digits(3, '5') && two_digits(6, '5');
}

// Every path under `folder`, with the size of each file.
std::map<std::string, std::uintmax_t> Entries(const std::filesystem::path& folder) {
  std::map<std::string, std::uintmax_t> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Folders are entered with size 0, so a folder that appears or vanishes also changes the map.
    // A rewrite that keeps a file's size does not show here.
    entries[entry.path().generic_string()] = entry.is_regular_file() ? entry.file_size() : 0;
  }
  return entries;
}

// Googletest builds a new fixture for each test, so every test begins in its own folder and the
// relative "LOG/..." paths below refer to that folder.
class DailyLogTest : public ::testing::Test {
 protected:
  // Must stay declared before in_folder_, whose initializer uses its path; members are destroyed
  // in reverse order, so the folder also outlives in_folder_.
  TempFolder folder_;
  ScopedCurrentDirectory in_folder_{folder_.Path()};
};

TEST_F(DailyLogTest, FileNamesFollowTheDayAndMonth) {
  struct Case {
    std::string_view stem;
    Clock::time_point when;
    const char* name;
  };
  // The name holds the day, then the month, two digits each: 5 January gives 0501. The leap day
  // and the first and last second of a day are the edges.
  const Case cases[] = {
      {kMonitorLogStem, LocalTime(2026, 11, 23), "_Vigilato2311.log"},
      {kClientLogStem, LocalTime(2026, 11, 23), "_AppAbastix2311.log"},
      {kMonitorLogStem, LocalTime(2028, 2, 29), "_Vigilato2902.log"},
      {kClientLogStem, LocalTime(2028, 2, 29), "_AppAbastix2902.log"},
      {kMonitorLogStem, LocalTime(2027, 1, 5, 0, 0, 0), "_Vigilato0501.log"},
      {kMonitorLogStem, LocalTime(2027, 12, 31, 23, 59, 59), "_Vigilato3112.log"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DailyLogPath(c.stem, c.when), std::filesystem::path("LOG") / c.name) << c.name;
  }
}

TEST_F(DailyLogTest, FirstLineCreatesTheFolderAndTheFile) {
  // Without this check a leftover folder would let the test pass though the call had created
  // nothing.
  ASSERT_FALSE(std::filesystem::exists("LOG"));
  AppendDailyLogLine(kMonitorLogStem, "Erro MonitorarPrecos: falhou", LocalTime(2026, 11, 23),
                     LocalTime(2026, 11, 23, 7, 5, 9));
  EXPECT_EQ(ReadFileBytes("LOG/_Vigilato2311.log"), "07:05:09 Erro MonitorarPrecos: falhou\r\n");
}

TEST_F(DailyLogTest, LinesAreAppendedAlsoAfterThoseOfEarlierYears) {
  std::filesystem::create_directory("LOG");
  // The name carries no year, so a file from 23 November 2025 is the very one that 23 November
  // 2026 writes to.
  WriteFileBytes("LOG/_AppAbastix2311.log", "10:00:00 linha de 2025\r\n");
  AppendDailyLogLine(kClientLogStem, "primeira", LocalTime(2026, 11, 23), LocalTime(2026, 11, 23, 13, 0, 1));
  // An empty message still makes a line: the time, the space and the line end.
  AppendDailyLogLine(kClientLogStem, "", LocalTime(2026, 11, 23), LocalTime(2026, 11, 23, 23, 59, 59));
  EXPECT_EQ(ReadFileBytes("LOG/_AppAbastix2311.log"),
            "10:00:00 linha de 2025\r\n13:00:01 primeira\r\n23:59:59 \r\n");
}

TEST_F(DailyLogTest, DateOfTheFileAndTimeOfTheLineAreReadSeparately) {
  // Written just after midnight into the file of the day before.
  AppendDailyLogLine(kMonitorLogStem, "virada", LocalTime(2028, 2, 29, 23, 59, 59),
                     LocalTime(2028, 3, 1, 0, 0, 0));
  EXPECT_EQ(ReadFileBytes("LOG/_Vigilato2902.log"), "00:00:00 virada\r\n");
}

TEST_F(DailyLogTest, TextIsWrittenUnchangedInWindows1252) {
  // The input is UTF-8: C3 A7 becomes the single byte E7 and E2 82 AC becomes 80. The check mark
  // E2 9C 93 has no place in Windows-1252 and turns into "?". The bare \n inside the message stays
  // as it is; only the end of the line gets \r\n.
  AppendDailyLogLine(kMonitorLogStem, "Pre\xC3\xA7o \xE2\x82\xAC 5,49 \xE2\x9C\x93\nsegunda linha",
                     LocalTime(2026, 6, 1), LocalTime(2026, 6, 1, 9, 30, 0));
  EXPECT_EQ(ReadFileBytes("LOG/_Vigilato0106.log"), "09:30:00 Pre\xE7o \x80 5,49 ?\nsegunda linha\r\n");
}

TEST_F(DailyLogTest, GravaLogWritesTodaysMonitorLog) {
  // GravaLog takes no time from the caller, so the clock is read on both sides of the call: the
  // line belongs to the day of one of these two readings.
  const auto before = Clock::now();
  GravaLog("Erro EnviaAtualizacoes: sem rede");
  const auto after = Clock::now();
  std::string content = ReadFileBytes(DailyLogPath(kMonitorLogStem, before));
  if (content.empty()) content = ReadFileBytes(DailyLogPath(kMonitorLogStem, after));  // midnight passed
  const std::string text = " Erro EnviaAtualizacoes: sem rede\r\n";
  // Eight characters of time plus the text, which starts with the separating space. It is an
  // ASSERT because substr(8) below would throw on content shorter than that.
  ASSERT_EQ(content.size(), 8 + text.size()) << content;
  EXPECT_TRUE(IsTimeOfDay(content.substr(0, 8))) << content;
  EXPECT_EQ(content.substr(8), text);
}

// What stands in a log file's way costs the line and nothing else: the call returns (an exception would
// fail the test), the obstacle is left as it was, nothing is written anywhere else, and once the way is
// clear the next line goes to the file alone (the lost one is not kept for later).
TEST_F(DailyLogTest, AnObstacleCostsTheLineAndNothingElse) {
  struct Case {
    const char* what;
    std::function<void()> put_obstacle;
    std::function<bool()> obstacle_untouched;
    std::function<void()> clear_the_way;
  };
  const Case cases[] = {
      {"a file where the LOG folder should be",
       [] { WriteFileBytes("LOG", "a file where the folder should be"); },
       [] { return ReadFileBytes("LOG") == "a file where the folder should be"; },
       [] { std::filesystem::remove("LOG"); }},
      {"a folder where the day's file should be",
       [] { std::filesystem::create_directories("LOG/_Vigilato2311.log/dentro"); },
       [] { return std::filesystem::is_directory("LOG/_Vigilato2311.log/dentro"); },
       [] { std::filesystem::remove_all("LOG/_Vigilato2311.log"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The round before leaves a LOG folder with the day's file in it, which would keep the next
    // obstacle from being put at the same path.
    std::filesystem::remove_all("LOG");
    c.put_obstacle();
    // Taken after the obstacle is in place, so that any difference later comes from the call
    // alone.
    const auto before = Entries(".");
    AppendDailyLogLine(kMonitorLogStem, "perdida", LocalTime(2026, 11, 23), LocalTime(2026, 11, 23, 8));
    EXPECT_TRUE(c.obstacle_untouched());
    EXPECT_EQ(Entries("."), before) << "the line went somewhere else";

    c.clear_the_way();
    // The lost line is stamped 08:00:00 and this one 09:00:00, so a late write of the first would
    // show in the exact comparison below.
    AppendDailyLogLine(kMonitorLogStem, "seguinte", LocalTime(2026, 11, 23), LocalTime(2026, 11, 23, 9));
    EXPECT_EQ(ReadFileBytes("LOG/_Vigilato2311.log"), "09:00:00 seguinte\r\n");
  }
}

TEST_F(DailyLogTest, TwoThreadsWritingTheSameFileKeepWholeLines) {
  constexpr int kLinesPerThread = 2000;
  const auto date = LocalTime(2026, 11, 23);
  // Captures by reference, so date must outlive both threads; the joins below see to that. Both
  // threads use the same date and time, which sends every line to one file with the prefix
  // 12:00:00.
  const auto write_lines = [&](char letter) {
    const std::string text = "thread " + std::string(200, letter);
    for (int i = 0; i < kLinesPerThread; ++i) AppendDailyLogLine(kMonitorLogStem, text, date, date);
  };
  std::thread first(write_lines, 'a');
  std::thread second(write_lines, 'b');
  first.join();
  second.join();

  std::istringstream content(ReadFileBytes("LOG/_Vigilato2311.log"));
  // getline removes the \n but leaves the \r, so the expected lines end with it.
  const std::string expected_a = "12:00:00 thread " + std::string(200, 'a') + "\r";
  const std::string expected_b = "12:00:00 thread " + std::string(200, 'b') + "\r";
  int count_a = 0, count_b = 0, broken = 0;
  for (std::string line; std::getline(content, line);) {
    if (line == expected_a) {
      ++count_a;
    } else if (line == expected_b) {
      ++count_b;
    } else {
      ++broken;
    }
  }
  // No broken line is not enough by itself, since an empty file would pass too; the two counts
  // show that no line was lost or written twice.
  EXPECT_EQ(broken, 0);
  EXPECT_EQ(count_a, kLinesPerThread);
  EXPECT_EQ(count_b, kLinesPerThread);
}

}  // namespace
}  // namespace vigilato
