/*
 * Builds the candidate paths from the profile folders in the registry, then adds the one for this
 * process's own local application data. A registry key or value that cannot be read shortens the
 * list and raises no error.
 */
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/virtual_store.h"

namespace vigilato {
namespace {

constexpr const wchar_t* kProfileList = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

std::wstring Expanded(const std::wstring& text) {
  // The first call only measures; its length counts the terminating null, which the resize below
  // drops.
  const DWORD length = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (length == 0) return text;
  std::wstring expanded(length, L'\0');
  ExpandEnvironmentStringsW(text.c_str(), expanded.data(), length);
  expanded.resize(length - 1);
  return expanded;
}

// The profile folders the machine lists (ProfileImagePath of each account that has logged on).
std::vector<std::filesystem::path> ProfileFolders() {
  std::vector<std::filesystem::path> folders;
  HKEY list = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfileList, 0, KEY_READ, &list) != ERROR_SUCCESS) return folders;
  wchar_t name[256];
  for (DWORD index = 0;; ++index) {
    // The call overwrites the length, so each round must start from the full buffer size.
    DWORD name_length = static_cast<DWORD>(std::size(name));
    if (RegEnumKeyExW(list, index, name, &name_length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    wchar_t path[MAX_PATH];
    DWORD size = sizeof path;
    // An expandable value arrives unexpanded and goes through Expanded; a path too long for the
    // buffer fails the call, and that profile is skipped.
    if (RegGetValueW(list, name, L"ProfileImagePath", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                     nullptr, path, &size) == ERROR_SUCCESS) {
      folders.emplace_back(Expanded(path));
    }
  }
  RegCloseKey(list);
  return folders;
}

// C:\Windows\Cortessa.ini is kept as VirtualStore\Windows\Cortessa.ini: the path without its drive.
std::filesystem::path InStore(const std::filesystem::path& local_app_data,
                              const std::filesystem::path& file) {
  // Joining an absolute path would replace the left side, so the root has to go.
  return local_app_data / L"VirtualStore" / file.relative_path();
}

}  // namespace

std::vector<std::filesystem::path> VirtualStoreCopies(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> copies;
  auto add = [&copies](std::filesystem::path copy) {
    copy = copy.lexically_normal();
    // The own folder may also be a listed profile; equal paths are kept once.
    if (std::find(copies.begin(), copies.end(), copy) == copies.end()) copies.push_back(std::move(copy));
  };
  for (const std::filesystem::path& profile : ProfileFolders()) {
    add(InStore(profile / L"AppData" / L"Local", file));
  }
  const std::wstring own = Expanded(L"%LOCALAPPDATA%");
  // An undefined variable comes back as its own text, which is no folder.
  if (own != L"%LOCALAPPDATA%" && !own.empty()) add(InStore(own, file));
  return copies;
}

}  // namespace vigilato
