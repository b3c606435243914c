// One worker per station, whatever runs it: a machine-wide guard held by the process that runs the
// monitoring worker (the desktop program, vigilato-headless, the service), so two workers never send
// every change twice and race on marking. On Windows the mutex `Global\Vigilato-Worker`, seen from
// every session and not tied to an installation folder; on Linux a lock on a file, one per station's alias
// file: vigilato-worker.lock for the machine's own (/etc/Cortessa.ini), and one named by a digest of the
// folder for a worker that WINDIR gives another Windows folder (a second station's files on a server; each
// test's station, so tests that run programs at the same time leave each other alone). The file lies in
// the daemon's runtime folder /run/vigilato while it runs (only its account writes there, so no other user
// takes the guard first), else in /run/lock. Either is let go by the system when its holder ends, crashed
// or not.
//
// The environment variable VIGILATO_WORKER_GUARD names another guard in place of those: on Linux the
// path of the lock file, on Windows any text (a digest of it goes into the mutex's name). Tests that run
// Windows programs at the same time in one Wine prefix give each a guard of its own with it; a station
// never sets it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/named_lock.h"

namespace vigilato {

inline constexpr const char* kWorkerGuardVariable = "VIGILATO_WORKER_GUARD";

class WorkerGuard {
 public:
  // Takes the machine's guard, or the one VIGILATO_WORKER_GUARD names.
  WorkerGuard();
  // Takes the guard of that name (a lock file's path on Linux; any text on Windows).
  explicit WorkerGuard(const std::string& name);
  ~WorkerGuard();
  WorkerGuard(const WorkerGuard&) = delete;
  WorkerGuard& operator=(const WorkerGuard&) = delete;

  // This process may run the worker: it holds the guard, or no guard could be made at all (no place to
  // keep it), which is no reason to leave a station unwatched.
  bool MayRunWorker() const { return !lock_->HeldElsewhere(); }
  // Another process (or another guard in this one) holds it.
  bool HeldElsewhere() const { return lock_->HeldElsewhere(); }
  bool Held() const { return lock_->Held(); }
  // Tries to take the guard again when another holds it (a host that waits for it to be let go);
  // MayRunWorker afterwards.
  bool TryAgain();
  // The guard's name as the messages and the log tell it (the lock file, the mutex).
  const std::string& Description() const { return description_; }
  // Who holds it, as far as the system tells (platform/lock_holder.h); empty when it cannot be told.
  std::string Holder() const;

  // The guard this process made last and still keeps, or null: the application model asks it whether
  // this process may run the worker (a host takes the guard before the model starts).
  static const WorkerGuard* OfThisProcess();

 private:
  std::string description_;
  NamedLock::Name lock_name_;
  std::optional<NamedLock> lock_;
};

// The system's side: the lock's name for a guard's name (empty: the machine's guard), and how the
// messages name it.
NamedLock::Name WorkerGuardLockName(const std::string& name);
std::string WorkerGuardDescription(const std::string& name);

// The name of the guard VIGILATO_WORKER_GUARD gives, or empty for the machine's one.
std::string WorkerGuardNameFromEnvironment();

// What a host that may not run the worker says: another process runs it.
std::string WorkerRunsElsewhereText(const WorkerGuard& guard);

}  // namespace vigilato
