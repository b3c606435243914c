/*
 * Words the worker's state for the hint and the status area, picks the icon, and decides when a
 * publishing notification is due. Only PublishingAlarm remembers anything between calls; the rest
 * follows from the arguments.
 */
#include "app/tray_status.h"

#include <cstdio>

#include "app/desktop_content.h"
#include "platform/local_time.h"

namespace vigilato {

std::string LocalClockText(WorkerStatusSnapshot::Time when) {
  const LocalDateTime local = ToLocalDateTime(when);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.hour, local.minute, local.second);
  return text;
}

std::string WorkerStateText(WorkerControl::State state, const WorkerStatusSnapshot& status) {
  // The order sets the precedence: a service state hides a refusal, and either hides the worker's
  // own state and its failures.
  if (!status.service_state.empty()) return status.service_state;
  if (!status.worker_refused.empty()) return status.worker_refused;
  switch (state) {
    case WorkerControl::State::Pausing:
      return "Pausando...";
    case WorkerControl::State::Paused:
      return "Pausado";
    case WorkerControl::State::Running:
      break;
  }
  // Reached only while running, so earlier failures do not show during a pause. One failed cycle
  // gives "Falhando (1 ciclo)", three give "Falhando (3 ciclos seguidos)".
  if (status.consecutive_failed_cycles == 0) return "Monitorando";
  std::string text = "Falhando (" + std::to_string(status.consecutive_failed_cycles) +
                     (status.consecutive_failed_cycles == 1 ? " ciclo)" : " ciclos seguidos)");
  if (status.next_attempt) text += "; nova tentativa às " + LocalClockText(*status.next_attempt);
  return text;
}

std::string TrayHint(WorkerControl::State state, const WorkerStatusSnapshot& status) {
  return std::string(TrayText::kRunningHint) + "\n" + WorkerStateText(state, status);
}

TrayIconState IconState(WorkerControl::State state, const WorkerStatusSnapshot& status) {
  // Pausing already shows the paused icon. Two failed cycles keep the running icon although the
  // text says "Falhando"; the third changes it.
  if (state != WorkerControl::State::Running) return TrayIconState::Paused;
  if (status.consecutive_failed_cycles >= kFailedCyclesForFailureIcon) return TrayIconState::Failing;
  return TrayIconState::Running;
}

std::optional<std::string> PublishingAlarm::Check(const WorkerStatusSnapshot& status,
                                                  WorkerStatusSnapshot::Time now) {
  const bool failing_long =
      status.publishing_failing_since && now - *status.publishing_failing_since >= kPublishingFailureAlarm;
  // raised_ keeps the notice from repeating at every check: failing since 10:00, it comes at the
  // first check from 10:05 on. A failure that clears sooner says nothing, not even the recovery.
  if (!raised_ && failing_long) {
    raised_ = true;
    return kFailing;
  }
  if (raised_ && !status.publishing_failing_since) {
    raised_ = false;
    return kRecovered;
  }
  return std::nullopt;
}

}  // namespace vigilato
