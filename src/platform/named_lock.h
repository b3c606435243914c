// An exclusive lock with a name, held for the life of the object and let go by the system when its
// process ends, so a holder that crashed leaves nothing behind. On POSIX systems the name is a file's
// path and the lock is on that file (made when missing); on Windows it is a named mutex's name. The
// guards of one copy per settings folder and of one worker per station are made of it.
#pragma once

#include <filesystem>
#include <string>

namespace vigilato {

class NamedLock {
 public:
  using Name = std::filesystem::path::string_type;

  explicit NamedLock(const Name& name);
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // True when this object holds the lock.
  bool Held() const { return held_; }
  // True when another holder (in this process or another) has it. Where no lock can be made at all
  // (a missing folder, no rights), neither holds: the caller decides what that means.
  bool HeldElsewhere() const { return held_elsewhere_; }

 private:
  void* handle_ = nullptr;  // the mutex (Windows)
  int descriptor_ = -1;     // the locked file (POSIX)
  bool held_ = false;
  bool held_elsewhere_ = false;
};

// A short digest of a text, as 16 hexadecimal digits (FNV-1a, 64 bits), for names that may not hold the
// text itself (a mutex's name may not hold a backslash after its namespace).
std::string HexDigest(const std::filesystem::path::string_type& text);

}  // namespace vigilato
