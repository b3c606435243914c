// What the worker's cycles reported, for tests that count failing steps and the waits after them.
#pragma once

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "log/daily_log.h"
#include "monitor/thread_monitora_preco.h"
#include "platform/cp1252.h"
#include "support/temp_folder.h"

namespace vigilato::testing {

// Tallies the cycles of one worker from its construction on. It takes its hook back when it goes (the
// worker calls no hook after that), so it may go before or after the worker.
class CycleTally {
 public:
  explicit CycleTally(TThreadMonitoraPreco& worker) : worker_(worker) {
    worker_.SetCycleObserver([this](const TThreadMonitoraPreco::CycleReport& report) {
      const std::lock_guard guard(lock_);
      reports_.push_back(report);
    });
  }
  ~CycleTally() { worker_.SetCycleObserver({}); }
  CycleTally(const CycleTally&) = delete;
  CycleTally& operator=(const CycleTally&) = delete;

  // Whether some cycle so far is one `which` picks.
  bool Any(const std::function<bool(const TThreadMonitoraPreco::CycleReport&)>& which) const {
    const std::lock_guard guard(lock_);
    return std::any_of(reports_.begin(), reports_.end(), which);
  }

  int FailingSteps() const {
    const std::lock_guard guard(lock_);
    int steps = 0;
    for (const auto& report : reports_) {
      steps += (report.monitorar_precos_failed ? 1 : 0) + (report.envia_atualizacoes_failed ? 1 : 0);
    }
    return steps;
  }

  // Every cycle in which a step failed was followed by a wait of at least the first back-off.
  bool EveryFailingCycleWaited() const {
    const std::lock_guard guard(lock_);
    for (const auto& report : reports_) {
      const bool failed = report.monitorar_precos_failed || report.envia_atualizacoes_failed;
      if (failed && report.next_wait < std::chrono::seconds(1)) return false;
    }
    return true;
  }

 private:
  TThreadMonitoraPreco& worker_;
  mutable std::mutex lock_;
  std::vector<TThreadMonitoraPreco::CycleReport> reports_;
};

// The entries of today's monitor log under `folder`, without their time. An entry begins with its time,
// "hh:nn:ss "; a message that holds line breaks (a service error quotes the reply) goes on over the
// following lines and stays one entry.
inline std::vector<std::string> MonitorLogEntries(const std::filesystem::path& folder) {
  const std::string bytes =
      ReadFileBytes(folder / DailyLogPath(kMonitorLogStem, std::chrono::system_clock::now()));
  const auto starts_entry = [&](std::size_t at) {
    if (at + 9 > bytes.size()) return false;
    for (const std::size_t digit : {0u, 1u, 3u, 4u, 6u, 7u}) {
      if (!std::isdigit(static_cast<unsigned char>(bytes[at + digit]))) return false;
    }
    return bytes[at + 2] == ':' && bytes[at + 5] == ':' && bytes[at + 8] == ' ';
  };
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    if (starts_entry(start)) {
      entries.push_back(Cp1252ToUtf8(line.substr(9)));
    } else if (!entries.empty()) {
      entries.back() += "\r\n" + Cp1252ToUtf8(line);
    } else {
      entries.push_back(Cp1252ToUtf8(line));  // no time: shows up as a malformed entry
    }
    start = end + 2;
  }
  return entries;
}

}  // namespace vigilato::testing
