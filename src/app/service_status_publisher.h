// The service's side of its status file (app/service_status_file.h): what its worker has been doing and
// the messages it had for the user, written again every kServiceStatusInterval and at once when the
// worker's state changes, each time replacing the file in one step. A file that cannot be written (a
// folder without the right) is logged once, when it starts failing, and the service goes on: its work
// does not depend on being watched.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/service_status_file.h"
#include "app/worker_control.h"

namespace vigilato {

class ServiceMessageNotifier;
class UnattendedHost;

class ServiceStatusPublisher {
 public:
  using Time = WorkerStatusSnapshot::Time;
  using SteadyTime = std::chrono::steady_clock::time_point;

  ServiceStatusPublisher(std::filesystem::path file, unsigned long process_id);

  // Writes the status when it is due: its interval is timed on the steady clock (`steady_now`), so a
  // wall clock set back never holds it; `now` is the time written into it. True when it was written now.
  bool PublishIfDue(const UnattendedHost& host, const ServiceMessageNotifier& messages, Time now,
                    SteadyTime steady_now = std::chrono::steady_clock::now());
  // Writes it now, whatever is due.
  bool Publish(const UnattendedHost& host, const ServiceMessageNotifier& messages, Time now,
               SteadyTime steady_now = std::chrono::steady_clock::now());

  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
  unsigned long process_id_;
  std::optional<SteadyTime> last_written_;
  std::uint64_t sequence_ = 0;
  std::optional<WorkerControl::State> last_state_;
  std::uint64_t last_message_ = 0;
  bool failing_ = false;
};

}  // namespace vigilato
