/*
 * Collects one row per Sample() call from two sources, Linux's own figures for a process and the
 * output of an optional command, and lays all rows out as text in Table(). A figure that could not
 * be read is kept as such in its row and printed as a word, so a process that has ended does not
 * stop the sampling.
 */
#include "soak_resource_table.h"

#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/process_memory.h"

namespace vigilato {
namespace {

// The command's first two lines of output; empty ones when it fails.
std::pair<std::string, std::string> HeadsAndFigures(const std::string& command) {
  std::pair<std::string, std::string> lines;
  // The smart pointer calls pclose on every return, which also waits for the command to end.
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
  if (!pipe) return lines;
  char buffer[512];
  // Each fgets takes at most 511 characters, newline included, so both lines must fit in that.
  if (fgets(buffer, sizeof buffer, pipe.get())) lines.first = buffer;
  if (fgets(buffer, sizeof buffer, pipe.get())) lines.second = buffer;
  for (std::string* line : {&lines.first, &lines.second}) {
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  }
  return lines;
}

// The entries of a folder under /proc/<id>, -1 when it cannot be read.
long EntriesOf(int process_id, const char* folder) {
  // The error_code forms keep a vanished process from throwing. Id 0 stands for the calling
  // process; its "fd" count then includes the descriptor the iterator itself holds open.
  std::error_code error;
  const std::filesystem::path path =
      std::filesystem::path("/proc") / (process_id == 0 ? "self" : std::to_string(process_id)) / folder;
  long count = 0;
  for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
    ++count;
  return error ? -1 : count;
}

std::string Count(long value) { return value < 0 ? "n/a" : std::to_string(value); }

}  // namespace

SoakResourceTable::SoakResourceTable(int process_id, std::string command)
    : process_id_(process_id), command_(std::move(command)) {}

void SoakResourceTable::Sample(double minutes) {
  Row row{minutes, ResidentMegabytes(process_id_), EntriesOf(process_id_, "fd"),
          EntriesOf(process_id_, "task"), ""};
  if (!command_.empty()) {
    auto [heads, figures] = HeadsAndFigures(command_);
    // The heads come from the first sample that yields any, so a command that fails at first can
    // still supply them later.
    if (heads_.empty()) heads_ = heads;
    row.figures = figures.empty() ? "(no figures: the command failed)" : figures;
  }
  rows_.push_back(std::move(row));
}

std::string SoakResourceTable::Table() const {
  std::ostringstream table;
  table << std::setw(8) << "minute" << std::setw(14) << "RSS (Linux)" << std::setw(6) << "fds" << std::setw(9)
        << "threads"
        << "  " << heads_ << "\n";
  for (const Row& row : rows_) {
    // The number and its unit are joined here first, because setw applies to the next item only
    // and would otherwise pad the number without " MB".
    std::ostringstream resident;
    if (row.resident_mb) {
      resident << std::fixed << std::setprecision(1) << *row.resident_mb << " MB";
    } else {
      resident << "gone";
    }
    table << std::setw(8) << std::fixed << std::setprecision(1) << row.minutes << std::setw(14)
          << resident.str() << std::setw(6) << Count(row.descriptors) << std::setw(9) << Count(row.threads)
          << "  " << row.figures << "\n";
  }
  return table.str();
}

}  // namespace vigilato
