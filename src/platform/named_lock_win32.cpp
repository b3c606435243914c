#include <windows.h>

#include "platform/named_lock.h"

namespace vigilato {

NamedLock::NamedLock(const Name& name) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD error = GetLastError();
  if (mutex == nullptr) {
    // A mutex another user's process made exists but may not be opened by this user.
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
