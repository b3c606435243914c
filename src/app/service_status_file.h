// What the Windows service publishes for the desktop program, its view: the worker's state and the same
// figures the desktop's own worker shows (the status area), and the messages the worker had for the user,
// which a service cannot show itself. The service rewrites one file, replaced in one step
// (platform/atomic_file.h), every couple of seconds; the desktop reads it. A text of "key=value" lines in
// UTF-8, framed by a first line naming the format and a last line "end": a reader that sees no such frame
// (a file cut short, another program's file) takes nothing from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/worker_control.h"
#include "app/worker_status.h"

namespace vigilato {

// The status file in the station's data folder (beside Vigilato.ini), in a folder that the service alone
// may write and users read.
inline constexpr const char* kServiceStatusFolder = "STATUS";
inline constexpr const char* kServiceStatusFileName = "vigilato-service.status";
// How often the service writes it even when nothing changed (on the steady clock): the desktop tells a
// service that has stopped answering from one with nothing new.
inline constexpr std::chrono::seconds kServiceStatusInterval{2};
// The messages the file keeps, newest last: older ones have been shown or were meant for nobody.
inline constexpr std::size_t kServiceStatusMessagesKept = 10;

// `folder`/STATUS/vigilato-service.status; the settings folder (platform/app_paths.h) unless given.
std::filesystem::path ServiceStatusFile(const std::filesystem::path& folder = {});

struct ServiceMessage {
  enum class Kind { kError, kWarning };
  std::uint64_t number = 0;  // 1, 2, ... in one run of the service
  Kind kind = Kind::kError;
  WorkerStatusSnapshot::Time when;
  std::string text;
  friend bool operator==(const ServiceMessage&, const ServiceMessage&) = default;
};

struct ServiceStatus {
  // The service's process: a file of an earlier run is told by it.
  unsigned long process_id = 0;
  // 1, 2, ... at each write of one run: the desktop tells a service that still writes from one that has
  // stopped by its changing, on its own steady clock, whatever the wall clock does.
  std::uint64_t sequence = 0;
  WorkerStatusSnapshot::Time written;
  WorkerControl::State worker_state = WorkerControl::State::Paused;
  WorkerStatusSnapshot snapshot;
  std::vector<ServiceMessage> messages;
};

std::string SerializeServiceStatus(const ServiceStatus& status);
// None when the text is not a whole status of this format.
std::optional<ServiceStatus> ParseServiceStatus(std::string_view text);

}  // namespace vigilato
