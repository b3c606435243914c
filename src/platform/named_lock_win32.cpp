#include <windows.h>

#include <sddl.h>

#include "platform/named_lock.h"

namespace vigilato {
namespace {

// Who may open the lock's mutex: nobody. The lock is the mutex's existence, so a process that could open
// it could keep it in being after its holder has ended, and one that could change its rights could lock
// out the next holder; whoever runs the worker (the service as LocalService, the desktop program as the
// user logged on, in turn) makes the mutex itself, with these rights, and a holder of another account
// finds it unopenable (ERROR_ACCESS_DENIED), which is held elsewhere too. The owner (the creator's
// account) is left only READ_CONTROL by the OWNER RIGHTS entry, in place of the owner's implicit right to
// change the rights.
constexpr wchar_t kLockSecurity[] = L"D:P(A;;RC;;;S-1-3-4)";

// The descriptor for the mutex, made once; null (the creator's default rights) if it cannot be made.
PSECURITY_DESCRIPTOR LockSecurity() {
  static const PSECURITY_DESCRIPTOR descriptor = [] {
    PSECURITY_DESCRIPTOR made = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kLockSecurity, SDDL_REVISION_1, &made, nullptr))
      return PSECURITY_DESCRIPTOR{nullptr};
    return made;  // kept for the life of the process
  }();
  return descriptor;
}

}  // namespace

NamedLock::NamedLock(const Name& name) {
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), LockSecurity(), FALSE};
  HANDLE mutex = CreateMutexW(&attributes, FALSE, name.c_str());
  const DWORD error = GetLastError();
  if (mutex == nullptr) {
    // A mutex another process made exists but may not be opened by this one (the rights above).
    held_elsewhere_ = error == ERROR_ACCESS_DENIED;
    return;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    held_elsewhere_ = true;
    CloseHandle(mutex);
    return;
  }
  handle_ = mutex;
  held_ = true;
}

NamedLock::~NamedLock() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

}  // namespace vigilato
