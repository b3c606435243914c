// What the tray tells at a glance: the hint's second line (the worker's state), which icon it shows,
// and the desktop notifications when publishing has been failing for a while and when it recovers.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/worker_control.h"
#include "app/worker_status.h"

namespace vigilato {

// From this many failed cycles in a row the icon shows the failure.
inline constexpr int kFailedCyclesForFailureIcon = 3;
// A notification when publishing has failed for this long, and one when it works again.
inline constexpr std::chrono::minutes kPublishingFailureAlarm{5};

enum class TrayIconState { Running, Paused, Failing };

// "hh:nn:ss" in local time.
std::string LocalClockText(WorkerStatusSnapshot::Time when);

// The worker's state in the program's words: "Monitorando", "Pausando...", "Pausado", or, after failed
// cycles, "Falhando (N ciclos seguidos); nova tentativa às hh:nn:ss"; where another process runs the
// station's worker, why this one does not; where the program is the Windows service's view, the service's
// state (WorkerStatusSnapshot::service_state).
std::string WorkerStateText(WorkerControl::State state, const WorkerStatusSnapshot& status);

// The tray's hint: the program's line, then the worker's state.
std::string TrayHint(WorkerControl::State state, const WorkerStatusSnapshot& status);

TrayIconState IconState(WorkerControl::State state, const WorkerStatusSnapshot& status);

// Says once that publishing has been failing for five minutes, and once that it recovered.
class PublishingAlarm {
 public:
  static constexpr const char* kFailing = "O envio de preços está falhando há mais de 5 minutos.";
  static constexpr const char* kRecovered = "O envio de preços voltou a funcionar.";

  // The notification to show now, if any.
  std::optional<std::string> Check(const WorkerStatusSnapshot& status, WorkerStatusSnapshot::Time now);

 private:
  bool raised_ = false;
};

}  // namespace vigilato
