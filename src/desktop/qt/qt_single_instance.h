// Keeps a second copy of the program from running beside the first one with the same settings: two
// monitors would publish the same rows twice. The lock is a file in the settings folder, held for the
// life of the program; a lock left behind by a copy that crashed is taken over.
#pragma once

#include <QLockFile>
#include <filesystem>
#include <memory>

namespace vigilato {

inline constexpr const char* kLockFileName = "Vigilato.lock";
inline constexpr const char* kAlreadyRunningMessage = "O Monitorador de troca de preços já está em execução.";

class SingleInstanceLock {
 public:
  // Tries to take the lock in `settings_folder`.
  explicit SingleInstanceLock(const std::filesystem::path& settings_folder);

  // True when another running copy holds the lock. A folder where no lock can be made at all (no
  // write permission) does not count as another copy: the program runs there unguarded.
  bool AnotherCopyRuns() const { return another_copy_runs_; }

 private:
  std::unique_ptr<QLockFile> lock_;
  bool another_copy_runs_ = false;
};

}  // namespace vigilato
