// A fresh folder under the system's temporary folder, removed with everything in it at the end of scope.
#pragma once

#include <filesystem>
#include <string_view>

namespace vigilato::testing {

class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "vigilato-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

// Makes `folder` the current directory for the scope and restores the previous one after it.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::filesystem::path& folder);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// Writes `bytes` to `file` exactly as given (no line-end translation).
void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes);
// The file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);

}  // namespace vigilato::testing
