#include <windows.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "support/linux_side.h"
#include "support/temp_folder.h"

namespace vigilato::testing {
namespace {

// Wine's kernel32 exports both conversions; each result is allocated on the process heap.
using UnixFileName = char*(CDECL*)(const wchar_t*);
using DosFileName = wchar_t*(CDECL*)(const char*);

// Far beyond what a command of the tests takes (starting a server waits 10 s at most); against hanging.
constexpr auto kCommandDeadline = std::chrono::seconds(120);

template <typename Function>
Function WineFunction(const char* name) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  FARPROC function = kernel32 == nullptr ? nullptr : GetProcAddress(kernel32, name);
  if (function == nullptr) throw std::runtime_error(std::string("not under Wine: kernel32 has no ") + name);
  return reinterpret_cast<Function>(reinterpret_cast<void*>(function));
}

std::wstring Wide(const std::string& utf8) {
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0),
                    L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                      static_cast<int>(wide.size()));
  return wide;
}

// Starts /bin/sh on `script` (a Linux path); Wine runs it as a Linux process of its own.
bool StartShell(const std::string& script) {
  const std::filesystem::path shell = LocalPath("/bin/sh");
  std::wstring command_line = L"/bin/sh \"" + Wide(script) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(shell.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  if (process.hProcess != nullptr) CloseHandle(process.hProcess);
  if (process.hThread != nullptr) CloseHandle(process.hThread);
  return true;
}

// The path as Wine gives it: a file on a drive other than Z: is named through the drive's link in the
// Wine prefix (".../dosdevices/c:/users/..."). Wine converts paths whose folder exists: the part below
// the deepest existing folder is appended as it is (a test may name a database in a missing folder).
std::string WinePath(const std::filesystem::path& path) {
  const auto convert = WineFunction<UnixFileName>("wine_get_unix_file_name");
  std::filesystem::path existing = path;
  std::filesystem::path below;
  char* name = nullptr;
  while ((name = convert(existing.c_str())) == nullptr && existing.has_relative_path()) {
    // Appending an empty path would leave a separator at the end.
    below = below.empty() ? existing.filename() : existing.filename() / below;
    existing = existing.parent_path();
  }
  if (name == nullptr) throw std::runtime_error("Wine has no Linux path for " + path.string());
  std::string linux_path(name);
  HeapFree(GetProcessHeap(), 0, name);
  if (below.empty()) return linux_path;
  const std::u8string rest = below.generic_u8string();
  return linux_path + "/" + std::string(rest.begin(), rest.end());
}

// Runs the command with /bin/sh; its exit status, or nothing when it did not end in time. Its own
// files take Wine's paths, which the shell reads whatever they hold.
std::optional<int> RunShell(const std::string& command) {
  const TempFolder folder("vigilato-linux-command");
  const std::string status = WinePath(folder / "status");
  // The Linux process gets the Windows form of the environment: it sets its own search path.
  WriteFileBytes(folder / "command.sh",
                 "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin\n" + command +
                     "\necho $? >'" + status + ".part' && mv '" + status + ".part' '" + status + "'\n");
  if (!StartShell(WinePath(folder / "command.sh"))) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + kCommandDeadline;
  while (!std::filesystem::exists(folder / "status")) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  int exit_status = -1;
  std::ifstream(folder / "status") >> exit_status;
  return exit_status;
}

// The drive's link resolved ("/home/.../drive_c"), once per drive: a colon in a database's path would
// make Firebird read the part before it as the name of yet another server.
std::string ResolvedDriveLink(const std::string& link) {
  static std::mutex mutex;
  static std::map<std::string, std::string> resolved;
  const std::lock_guard lock(mutex);
  auto known = resolved.find(link);
  if (known != resolved.end()) return known->second;
  const TempFolder folder("vigilato-drive-link");
  const std::string output = WinePath(folder / "target");
  if (RunShell("realpath -- '" + link + "' >'" + output + "'") != 0) {
    throw std::runtime_error("the Wine drive link " + link + " could not be resolved");
  }
  std::string target;
  std::getline(std::ifstream(folder / "target"), target);
  return resolved[link] = target;
}

}  // namespace

std::string LinuxPath(const std::filesystem::path& path) {
  const std::string wine_path = WinePath(path);
  const std::size_t devices = wine_path.find("/dosdevices/");
  const std::size_t colon = devices == std::string::npos ? devices : wine_path.find(':', devices);
  if (colon == std::string::npos) return wine_path;
  return ResolvedDriveLink(wine_path.substr(0, colon + 1)) + wine_path.substr(colon + 1);
}

std::filesystem::path LocalPath(const std::string& linux_path) {
  wchar_t* name = WineFunction<DosFileName>("wine_get_dos_file_name")(linux_path.c_str());
  if (name == nullptr) throw std::runtime_error("Wine has no Windows path for " + linux_path);
  std::filesystem::path path(name);
  HeapFree(GetProcessHeap(), 0, name);
  return path;
}

bool RunLinuxCommand(const std::string& command) { return RunShell(command) == 0; }

}  // namespace vigilato::testing
