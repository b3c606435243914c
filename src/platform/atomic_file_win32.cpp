#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/atomic_file.h"

namespace vigilato {
namespace {

std::string SystemError(const char* what, DWORD code) {
  return std::string(what) + ": erro " + std::to_string(code);
}

// FILE_RENAME_INFO as FileRenameInfoEx takes it (Windows 10 1607 and later), spelt out here: older
// headers know only its first member as a BOOLEAN.
struct RenameInfoEx {
  DWORD flags;
  HANDLE root_directory;
  DWORD file_name_length;  // in bytes
  WCHAR file_name[1];
};
constexpr FILE_INFO_BY_HANDLE_CLASS kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

// Renames the open file over `target` with POSIX semantics: the name moves at once even while a reader
// holds the old file open (with delete sharing), which keeps its content. ERROR_INVALID_PARAMETER and the
// like where the system has no such rename.
DWORD RenameOverWithPosixSemantics(HANDLE file, const std::wstring& target) {
  const std::size_t name_bytes = target.size() * sizeof(WCHAR);
  std::vector<unsigned char> buffer(sizeof(RenameInfoEx) + name_bytes);
  auto* info = reinterpret_cast<RenameInfoEx*>(buffer.data());
  info->flags = kRenameReplaceIfExists | kRenamePosixSemantics;
  info->root_directory = nullptr;
  info->file_name_length = static_cast<DWORD>(name_bytes);
  std::memcpy(info->file_name, target.c_str(), name_bytes);
  if (SetFileInformationByHandle(file, kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size()))) return 0;
  return GetLastError();
}

// MoveFileEx where that rename is missing: it fails while a reader holds the target open, even with
// delete sharing, so it is tried again for a moment (a reader holds the file for a few milliseconds).
DWORD MoveOverWithRetry(const std::wstring& temporary, const std::wstring& target) {
  DWORD error = 0;
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return 0;
    }
    error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
    Sleep(kReplaceRetryMilliseconds);
  }
  return error;
}

}  // namespace

std::string ReplaceFileAtomically(const std::filesystem::path& target, const std::string& content) {
  return ReplaceFileAtomically(target, content, ReplaceWay::kBest);
}

std::string ReplaceFileAtomically(const std::filesystem::path& target, const std::string& content,
                                  ReplaceWay way) {
  std::error_code ignored;
  std::filesystem::create_directories(target.parent_path(), ignored);
  // One temporary name per process: two writers of one file never share a half-written temporary.
  const std::wstring temporary = target.wstring() + L".tmp" + std::to_wstring(GetCurrentProcessId());
  // Opened with the right to rename it (DELETE), so the rename goes through this very handle.
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemError("CreateFile", GetLastError());
  DWORD written = 0;
  const BOOL wrote =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) != FALSE &&
      written == content.size();
  std::string error = wrote ? "" : SystemError("WriteFile", GetLastError());
  bool renamed = false;
  if (error.empty() && way == ReplaceWay::kBest) {
    renamed = RenameOverWithPosixSemantics(file, target.wstring()) == 0;
  }
  CloseHandle(file);
  if (error.empty() && !renamed) {
    if (const DWORD code = MoveOverWithRetry(temporary, target.wstring()); code != 0) {
      error = SystemError("MoveFileEx", code);
    }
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
