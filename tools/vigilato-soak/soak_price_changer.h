// Changes the standard prices of random items through an attachment of its own, as the station's
// program does, and counts the changes. An error (its attachment killed by the fault injector, say)
// costs one round: it reconnects and goes on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vigilato {

class SoakPriceChanger {
 public:
  SoakPriceChanger(std::filesystem::path alias_file, std::string alias, std::vector<std::string> barcodes,
                   std::uint64_t seed);
  ~SoakPriceChanger();  // stops and joins
  SoakPriceChanger(const SoakPriceChanger&) = delete;
  SoakPriceChanger& operator=(const SoakPriceChanger&) = delete;

  void Stop();
  long Changes() const { return changes_; }
  long FailedRounds() const { return failed_rounds_; }

 private:
  void Run();

  std::filesystem::path alias_file_;
  std::string alias_;
  std::vector<std::string> barcodes_;
  std::mt19937_64 random_;
  std::atomic<long> changes_{0};
  std::atomic<long> failed_rounds_{0};
  std::mutex lock_;
  std::condition_variable stop_changed_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace vigilato
