#include "platform/worker_guard.h"

namespace vigilato {
namespace {

// In the global namespace: a service runs in another session than the desktop programs.
constexpr const wchar_t* kMachineMutex = L"Global\\Vigilato-Worker";

// The name's bytes, one character each: only its digest is used.
std::wstring Widened(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

NamedLock::Name WorkerGuardLockName(const std::string& name) {
  if (name.empty()) return kMachineMutex;
  return std::wstring(kMachineMutex) + L"-" + Widened(HexDigest(Widened(name)));
}

std::string WorkerGuardDescription(const std::string& name) {
  const std::wstring mutex = WorkerGuardLockName(name);
  return std::string(mutex.begin(), mutex.end());  // ASCII only
}

}  // namespace vigilato
