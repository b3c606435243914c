#include <windows.h>

#include "platform/atomic_file.h"

namespace vigilato {
namespace {

std::string SystemError(const char* what) {
  return std::string(what) + ": erro " + std::to_string(GetLastError());
}

}  // namespace

std::string ReplaceFileAtomically(const std::filesystem::path& target, const std::string& content) {
  std::error_code ignored;
  std::filesystem::create_directories(target.parent_path(), ignored);
  // One temporary name per process: two writers of one file never share a half-written temporary.
  const std::wstring temporary = target.wstring() + L".tmp" + std::to_wstring(GetCurrentProcessId());
  // Readers open the target with sharing for delete, so the replacement never waits for them.
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemError("CreateFile");
  DWORD written = 0;
  const BOOL wrote =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) != FALSE &&
      written == content.size();
  std::string error = wrote ? "" : SystemError("WriteFile");
  CloseHandle(file);
  if (error.empty() && !MoveFileExW(temporary.c_str(), target.wstring().c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = SystemError("MoveFileEx");
  }
  if (!error.empty()) DeleteFileW(temporary.c_str());
  return error;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  // Shared for delete: the writer's replacement goes ahead while this reads (the open file stays as it was).
  HANDLE handle = CreateFileW(file.wstring().c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string content;
  char buffer[4096];
  DWORD read = 0;
  bool failed = false;
  while (true) {
    if (!ReadFile(handle, buffer, sizeof buffer, &read, nullptr)) {
      failed = true;
      break;
    }
    if (read == 0) break;
    content.append(buffer, read);
  }
  CloseHandle(handle);
  if (failed) return std::nullopt;
  return content;
}

}  // namespace vigilato
