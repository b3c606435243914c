// For the demo: changes the standard price of a few random items now and then
// through an attachment of its own, so that someone watching sees changes
// travel to the price service. With the embedded engine only one process may
// open the database file, so this runs inside the program's process.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace vigilato {

class DemoPriceChanger {
 public:
  DemoPriceChanger(std::filesystem::path alias_file, std::string alias, std::chrono::seconds interval,
                   int items_per_round);
  ~DemoPriceChanger();  // stops and joins
  DemoPriceChanger(const DemoPriceChanger&) = delete;
  DemoPriceChanger& operator=(const DemoPriceChanger&) = delete;

 private:
  void Run();

  std::filesystem::path alias_file_;
  std::string alias_;
  std::chrono::seconds interval_;
  int items_per_round_;
  std::mutex lock_;
  std::condition_variable stop_changed_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace vigilato
