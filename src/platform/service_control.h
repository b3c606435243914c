// The desktop's side of the Windows service that runs the station's worker: what the service control
// manager says of it (installed or not, disabled, how it starts, its state and process) and the controls
// the window sends it (start, pause, continue, the settings changed). Elsewhere there is no such service:
// the stand-in says "not installed" and refuses every control, so the desktop runs its own worker.
#pragma once

#include <chrono>
#include <string>

namespace vigilato {

// The name the service is installed under.
inline constexpr const char* kServiceName = "Vigilato";

enum class ServiceRunState {
  kUnknown,       // the service control manager could not be asked (nothing known)
  kNotInstalled,  // no service of that name
  kUnreachable,   // installed, but its state could not be read (no right to)
  kStopped,
  kStartPending,
  kStopPending,
  kRunning,
  kContinuePending,
  kPausePending,
  kPaused,
};

struct ServiceQuery {
  ServiceRunState state = ServiceRunState::kUnknown;
  bool disabled = false;
  bool automatic_start = false;  // started by Windows at boot (delayed or not)
  unsigned long process_id = 0;  // while it runs
  unsigned long exit_code = 0;   // once stopped: the service's own code, or Windows' error
  // How long the system has been up: a service of automatic start that has not run since boot is still
  // to come.
  std::chrono::milliseconds system_uptime{0};
  // Why the state could not be read (kUnknown, kUnreachable), in the system's words.
  std::string error;
};

class ServiceControl {
 public:
  explicit ServiceControl(std::string name = kServiceName) : name_(std::move(name)) {}
  virtual ~ServiceControl() = default;

  virtual ServiceQuery Query() const;
  // Each returns empty when the manager took the control, otherwise why not.
  virtual std::string Start();
  virtual std::string Pause();
  virtual std::string Continue();
  // SERVICE_CONTROL_PARAMCHANGE: the service reads its settings again.
  virtual std::string SettingsChanged();

  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace vigilato
