/*
 * Takes the lock on construction and enters each guard in a process-wide list, from which
 * OfThisProcess picks the newest one alive. The lock's name is kept, so TryAgain can make a new
 * attempt and Holder can ask who has it.
 */
#include "platform/worker_guard.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/lock_holder.h"

namespace vigilato {
namespace {

// The guards alive in this process, newest last (made and ended on the main thread).
std::vector<const WorkerGuard*>& LiveGuards() {
  static std::vector<const WorkerGuard*> guards;
  return guards;
}

}  // namespace

std::string WorkerGuardNameFromEnvironment() {
  const char* value = std::getenv(kWorkerGuardVariable);
  // An unset variable and an empty one both lead to the machine's guard.
  return value != nullptr ? value : "";
}

WorkerGuard::WorkerGuard() : WorkerGuard(WorkerGuardNameFromEnvironment()) {}

WorkerGuard::WorkerGuard(const std::string& name)
    : description_(WorkerGuardDescription(name)), lock_name_(WorkerGuardLockName(name)) {
  lock_.emplace(lock_name_);
  // Listed even when the lock is held elsewhere, so whoever gets it from OfThisProcess must still
  // ask MayRunWorker.
  LiveGuards().push_back(this);
}

bool WorkerGuard::TryAgain() {
  // A guard that holds its lock, or could make none, is left as it is.
  if (lock_->HeldElsewhere()) {
    lock_.reset();
    lock_.emplace(lock_name_);
  }
  return MayRunWorker();
}

WorkerGuard::~WorkerGuard() {
  std::vector<const WorkerGuard*>& guards = LiveGuards();
  // Removed by address, since guards need not end in the order they were made.
  guards.erase(std::remove(guards.begin(), guards.end(), this), guards.end());
}

const WorkerGuard* WorkerGuard::OfThisProcess() {
  const std::vector<const WorkerGuard*>& guards = LiveGuards();
  return guards.empty() ? nullptr : guards.back();
}

std::string WorkerGuard::Holder() const { return DescribeLockHolder(lock_name_); }

std::string WorkerRunsElsewhereText(const WorkerGuard& guard) {
  const std::string holder = guard.Holder();
  return "Outro monitor de preços já está em execução neste computador (" + guard.Description() +
         (holder.empty() ? "" : ", mantido pelo " + holder) + "): este não monitora nem envia.";
}

}  // namespace vigilato
