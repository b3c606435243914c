// Puts random faults into the price-service simulator now and then, and now and then ends every other
// attachment to the station database as an administrator would, and, when given a command for it, stops
// and starts the database server. Counts what it injected, by kind.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace vigilato {

class SoakServiceProcess;
struct SimFaults;

class SoakFaultInjector {
 public:
  SoakFaultInjector(SoakServiceProcess& service, std::filesystem::path alias_file, std::string alias,
                    int service_timeout_seconds, std::uint64_t seed, std::string restart_server_command = "");
  ~SoakFaultInjector();  // stops, joins and leaves the simulator without faults
  SoakFaultInjector(const SoakFaultInjector&) = delete;
  SoakFaultInjector& operator=(const SoakFaultInjector&) = delete;

  void Stop();
  std::map<std::string, long> Injected() const;

 private:
  void Run();
  void InjectOne();
  void KillOtherAttachments();
  void RestartServer();
  void SetFaults(const SimFaults& faults);  // counts a simulator that does not take them
  void Count(const std::string& kind);

  SoakServiceProcess& service_;
  std::filesystem::path alias_file_;
  std::string alias_;
  int service_timeout_seconds_;
  std::string restart_server_command_;
  std::mt19937_64 random_;
  mutable std::mutex lock_;
  std::condition_variable stop_changed_;
  bool stop_ = false;
  std::map<std::string, long> injected_;
  std::thread thread_;
};

}  // namespace vigilato
