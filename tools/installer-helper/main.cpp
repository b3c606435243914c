// The station installer's questions to Windows about programs named vigilato.exe already on the station
// (this program's earlier installations, or the program it replaces), and the changes it makes there.
// The installer carries it in its own files and runs it before it changes anything:
//   installer-helper find REPORT          where an earlier program is: an "F" line for each place it was
//                                         found (a running copy, a Run value, a Startup shortcut, an
//                                         uninstall entry), then "D" with the folder to install into: the
//                                         first of those folders that holds Vigilato.ini, else the first
//                                         that holds vigilato.exe, and "W" with how that one was found in
//                                         a few words; no "D" line when there is none
//   installer-helper check KEEP REPORT    what the installation will change: an "R" line for each start-up
//                                         entry that starts a vigilato.exe (but the shortcut KEEP, the
//                                         installer's own), an "S" line for each running copy, a "B" line
//                                         for each of them this user cannot remove or end; exit 1 with "B"
//   installer-helper stop REPORT          ends every running vigilato.exe: asked to close (WM_CLOSE to its
//                                         windows, as Windows asks a program to end), ended by force if it
//                                         has not gone after 15 s: an "S" line for each, "B" for each still
//                                         running; exit 1 with "B"
//   installer-helper remove KEEP REPORT   removes the start-up entries "check" named: an "R" line for each,
//                                         "B" for each that could not be removed; exit 1 with "B"
// With the installer's option to monitor with nobody logged on (station_service.h, elevation.h):
//   installer-helper service-installed REPORT   exit 0 with an "I" line when the service is registered
//   installer-helper program-folder FOLDER REPORT
//                                               makes FOLDER the service's program folder (only
//                                               administrators change it), before the programs go in
//   installer-helper service-register PROGRAM_FOLDER DATA_FOLDER REPORT
//   installer-helper service-stop|service-start|service-remove REPORT
//   installer-helper plain-folder FOLDER REPORT exit 0 when FOLDER is a folder of its own, no link on its
//                                               path; else 1 with a "B" line
//   installer-helper folder-rights FOLDER REPORT
//                                               an "R" line with FOLDER's owner and rights (SDDL), read
//                                               without following a link; exit 1 with "B" when unread
//   installer-helper elevated REPORT            exit 0 when this process has an administrator's full rights
//   installer-helper run-elevated PROGRAM ARGUMENTS REPORT
//                                               runs PROGRAM elevated and exits with its exit code
//   installer-helper run-unelevated PROGRAM FOLDER REPORT
//                                               starts PROGRAM in FOLDER as the user logged on, never
//                                               elevated (elevation.h)
// REPORT is written as UTF-16LE lines without a byte-order mark, each a letter, a blank and a text in
// the installer's language. Exit 2: a wrong command line or a report that cannot be written.
#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "elevation.h"
#include "folder_rights.h"
#include "report.h"
#include "station_service.h"
#include "system_message.h"

namespace {

constexpr wchar_t kProgramName[] = L"vigilato.exe";
constexpr wchar_t kSettingsName[] = L"Vigilato.ini";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vigilato";
// How long a running copy is given to end by itself once asked, before it is ended by force.
constexpr DWORD kCloseWaitMs = 15000;

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

std::wstring FileName(const std::wstring& path) {
  const auto separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::wstring FolderOf(const std::wstring& path) {
  const auto separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

bool IsProgram(const std::wstring& path) { return SameText(FileName(path), kProgramName); }

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The path as the file system names it: absolute, long names, so that two spellings of one file match.
std::wstring Canonical(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD size = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (size >= full.size()) {
    full.resize(size);
    size = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (size == 0 || size >= full.size()) return path;
  full.resize(size);
  std::wstring long_name(MAX_PATH, L'\0');
  size = GetLongPathNameW(full.c_str(), long_name.data(), static_cast<DWORD>(long_name.size()));
  if (size == 0 || size >= long_name.size()) return full;
  long_name.resize(size);
  return long_name;
}

std::wstring Expanded(const std::wstring& text) {
  const DWORD size = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (size == 0) return text;
  std::wstring expanded(size, L'\0');
  if (ExpandEnvironmentStringsW(text.c_str(), expanded.data(), size) != size) return text;
  expanded.resize(size - 1);
  return expanded;
}

// The program a command line starts, as Windows reads it: a quoted first word, else the text up to the
// first ".exe" that ends a word (a path with blanks, unquoted), else the first word.
std::wstring ProgramOfCommand(const std::wstring& command) {
  const std::wstring text = Expanded(command);
  const auto start = text.find_first_not_of(L" \t");
  if (start == std::wstring::npos) return {};
  if (text[start] == L'"') {
    const auto end = text.find(L'"', start + 1);
    return text.substr(start + 1, end == std::wstring::npos ? std::wstring::npos : end - start - 1);
  }
  for (auto at = start; at + 4 <= text.size(); ++at) {
    if (SameText(text.substr(at, 4), L".exe") &&
        (at + 4 == text.size() || text[at + 4] == L' ' || text[at + 4] == L'\t')) {
      return text.substr(start, at + 4 - start);
    }
  }
  const auto end = text.find_first_of(L" \t", start);
  return text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

bool Is64BitWindows() {
  if constexpr (sizeof(void*) == 8) {
    return true;
  } else {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
  }
}

// A start-up entry: a value of a Run key (in one registry view) or a shortcut in a Startup folder.
struct StartEntry {
  HKEY hive = nullptr;  // null for a shortcut
  REGSAM view = 0;
  std::wstring name;  // the value's name, or the shortcut's path
  std::wstring program;

  std::wstring Describe() const {
    if (hive == nullptr) return L"atalho " + name + L": " + program;
    std::wstring where = hive == HKEY_CURRENT_USER ? L"HKCU\\" : L"HKLM\\";
    where += kRunKey;
    // The user's Run key is one in both views; the machine's has a 32-bit copy on 64-bit Windows.
    if (hive == HKEY_LOCAL_MACHINE && Is64BitWindows()) {
      where += view == KEY_WOW64_32KEY ? L" (registro de 32 bits)" : L" (registro de 64 bits)";
    }
    return L"valor \"" + name + L"\" de " + where + L": " + program;
  }
};

std::vector<StartEntry> RunValues() {
  std::vector<StartEntry> entries;
  for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (REGSAM view : {static_cast<REGSAM>(KEY_WOW64_64KEY), static_cast<REGSAM>(KEY_WOW64_32KEY)}) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(hive, kRunKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) continue;
      DWORD longest_name = 0;
      DWORD longest_data = 0;
      RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest_name,
                       &longest_data, nullptr, nullptr);
      for (DWORD index = 0;; ++index) {
        std::wstring name(longest_name + 1, L'\0');
        std::vector<BYTE> data(longest_data + 2 * sizeof(wchar_t), 0);
        DWORD name_size = static_cast<DWORD>(name.size());
        DWORD data_size = static_cast<DWORD>(data.size());
        DWORD type = 0;
        const LONG result =
            RegEnumValueW(key, index, name.data(), &name_size, nullptr, &type, data.data(), &data_size);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
        name.resize(name_size);
        std::wstring command(data_size / sizeof(wchar_t), L'\0');
        std::memcpy(command.data(), data.data(), command.size() * sizeof(wchar_t));
        while (!command.empty() && command.back() == L'\0') command.pop_back();
        StartEntry entry{hive, view, name, ProgramOfCommand(command)};
        // Where both views are one key, its values are found twice.
        const bool one_key = hive == HKEY_CURRENT_USER || !Is64BitWindows();
        bool seen = false;
        for (const auto& other : entries) {
          seen = seen || (one_key && other.hive == hive && other.name == entry.name &&
                          other.program == entry.program);
        }
        if (!seen) entries.push_back(entry);
      }
      RegCloseKey(key);
    }
  }
  return entries;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path != nullptr) folder = path;
  CoTaskMemFree(path);
  return folder;
}

// The program a shortcut starts, as it stores it (never resolved: a missing target is still named).
std::wstring ShortcutTarget(const std::wstring& shortcut) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return {};
  }
  std::wstring target;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(shortcut.c_str(), STGM_READ))) {
      std::wstring path(MAX_PATH, L'\0');
      if (link->GetPath(path.data(), MAX_PATH, nullptr, 0) == S_OK) target = Expanded(path.c_str());
    }
    file->Release();
  }
  link->Release();
  return target;
}

std::vector<StartEntry> StartupShortcuts() {
  std::vector<StartEntry> entries;
  for (const KNOWNFOLDERID* id : {&FOLDERID_Startup, &FOLDERID_CommonStartup}) {
    const std::wstring folder = KnownFolder(*id);
    if (folder.empty()) continue;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*.lnk").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      const std::wstring shortcut = folder + L"\\" + found.cFileName;
      entries.push_back(StartEntry{nullptr, 0, shortcut, ShortcutTarget(shortcut)});
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  return entries;
}

// The start-up entries that start a vigilato.exe, but the shortcut `keep`.
std::vector<StartEntry> ProgramEntries(const std::wstring& keep) {
  std::vector<StartEntry> entries;
  for (auto& entry : RunValues()) {
    if (IsProgram(entry.program)) entries.push_back(entry);
  }
  const std::wstring kept = keep.empty() ? keep : Canonical(keep);
  for (auto& entry : StartupShortcuts()) {
    if (IsProgram(entry.program) && (kept.empty() || !SameText(Canonical(entry.name), kept))) {
      entries.push_back(entry);
    }
  }
  return entries;
}

struct RunningCopy {
  DWORD pid = 0;
  std::wstring path;  // empty when this user may not ask
};

std::vector<RunningCopy> RunningCopies() {
  std::vector<RunningCopy> copies;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return copies;
  PROCESSENTRY32W process{};
  process.dwSize = sizeof(process);
  for (BOOL more = Process32FirstW(snapshot, &process); more; more = Process32NextW(snapshot, &process)) {
    if (!SameText(process.szExeFile, kProgramName)) continue;
    RunningCopy copy{process.th32ProcessID, {}};
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process.th32ProcessID);
    if (handle != nullptr) {
      std::wstring path(32768, L'\0');
      DWORD size = static_cast<DWORD>(path.size());
      if (QueryFullProcessImageNameW(handle, 0, path.data(), &size)) copy.path = path.substr(0, size);
      CloseHandle(handle);
    }
    copies.push_back(copy);
  }
  CloseHandle(snapshot);
  return copies;
}

std::wstring DescribeCopy(const RunningCopy& copy) {
  return (copy.path.empty() ? std::wstring(kProgramName) : copy.path) + L" (processo " +
         std::to_wstring(copy.pid) + L")";
}

std::wstring ReadString(HKEY hive, REGSAM view, const wchar_t* key_name, const wchar_t* value_name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, key_name, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return {};
  std::wstring value;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, value_name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    std::vector<BYTE> data(size + sizeof(wchar_t), 0);
    if (RegQueryValueExW(key, value_name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
      value.resize(size / sizeof(wchar_t));
      std::memcpy(value.data(), data.data(), value.size() * sizeof(wchar_t));
      while (!value.empty() && value.back() == L'\0') value.pop_back();
    }
  }
  RegCloseKey(key);
  return value;
}

int Find(Report& report) {
  struct Place {
    std::wstring folder;
    std::wstring how;
    std::wstring briefly;
  };
  std::vector<Place> places;
  for (const auto& copy : RunningCopies()) {
    if (!copy.path.empty())
      places.push_back({FolderOf(copy.path), L"em execução: " + copy.path, L"em execução"});
  }
  for (const auto& entry : ProgramEntries({})) {
    places.push_back({FolderOf(entry.program), L"iniciado com o Windows pelo " + entry.Describe(),
                      L"iniciado com o Windows"});
  }
  for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (REGSAM view : {static_cast<REGSAM>(KEY_WOW64_64KEY), static_cast<REGSAM>(KEY_WOW64_32KEY)}) {
      std::wstring folder = ReadString(hive, view, kUninstallKey, L"InstallLocation");
      while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
      if (folder.empty()) continue;
      bool seen = false;
      for (const auto& place : places) seen = seen || SameText(place.folder, folder);
      if (!seen) places.push_back({folder, L"instalado antes em " + folder, L"instalado antes"});
    }
  }
  // Two copies of one program running are one place.
  for (std::size_t index = 0; index < places.size(); ++index) {
    bool seen = false;
    for (std::size_t before = 0; before < index; ++before)
      seen = seen || places[before].how == places[index].how;
    if (!seen) report.Line(L'F', places[index].how);
  }
  const Place* chosen = nullptr;
  for (const auto& place : places) {
    if (chosen == nullptr && FileExists(place.folder + L"\\" + kSettingsName)) chosen = &place;
  }
  for (const auto& place : places) {
    if (chosen == nullptr && FileExists(place.folder + L"\\" + kProgramName)) chosen = &place;
  }
  if (chosen != nullptr) {
    report.Line(L'D', chosen->folder);
    report.Line(L'W', chosen->briefly);
  }
  return 0;
}

// Whether this user may remove `entry`: ERROR_SUCCESS, or why not.
LONG MayRemove(const StartEntry& entry) {
  if (entry.hive != nullptr) {
    HKEY key = nullptr;
    const LONG result = RegOpenKeyExW(entry.hive, kRunKey, 0, KEY_SET_VALUE | entry.view, &key);
    if (key != nullptr) RegCloseKey(key);
    return result;
  }
  HANDLE file =
      CreateFileW(entry.name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<LONG>(GetLastError());
  CloseHandle(file);
  return ERROR_SUCCESS;
}

// Removes `entry`: ERROR_SUCCESS, or why it was not.
LONG RemoveEntry(const StartEntry& entry) {
  if (entry.hive != nullptr) {
    HKEY key = nullptr;
    LONG result = RegOpenKeyExW(entry.hive, kRunKey, 0, KEY_SET_VALUE | entry.view, &key);
    if (result == ERROR_SUCCESS) {
      result = RegDeleteValueW(key, entry.name.c_str());
      RegCloseKey(key);
    }
    return result;
  }
  const DWORD attributes = GetFileAttributesW(entry.name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetFileAttributesW(entry.name.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  return DeleteFileW(entry.name.c_str()) ? ERROR_SUCCESS : static_cast<LONG>(GetLastError());
}

// Asks `act` of each start-up entry that starts a vigilato.exe (but `keep`): an "R" line for each it
// succeeded with, a "B" line for each other; how many failed.
template <typename Act>
int ForEachProgramEntry(const std::wstring& keep, Report& report, Act act) {
  int failed = 0;
  for (const auto& entry : ProgramEntries(keep)) {
    const LONG result = act(entry);
    if (result == ERROR_SUCCESS) {
      report.Line(L'R', entry.Describe());
    } else {
      report.Line(L'B', entry.Describe() + L" (" + SystemMessage(static_cast<DWORD>(result)) + L")");
      ++failed;
    }
  }
  return failed;
}

int Check(const std::wstring& keep, Report& report) {
  int blocked = ForEachProgramEntry(keep, report, MayRemove);
  for (const auto& copy : RunningCopies()) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, copy.pid);
    if (process != nullptr) {
      CloseHandle(process);
      report.Line(L'S', DescribeCopy(copy));
    } else {
      report.Line(L'B', L"em execução: " + DescribeCopy(copy) + L" (" + SystemMessage(GetLastError()) + L")");
      ++blocked;
    }
  }
  return blocked == 0 ? 0 : 1;
}

struct WindowSearch {
  DWORD pid;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM search_address) {
  auto* search = reinterpret_cast<WindowSearch*>(search_address);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == search->pid) search->windows.push_back(window);
  return TRUE;
}

int Stop(Report& report) {
  struct Ending {
    RunningCopy copy;
    HANDLE process;
    std::set<HWND> asked;
  };
  std::vector<Ending> endings;
  int failed = 0;
  for (const auto& copy : RunningCopies()) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, copy.pid);
    if (process == nullptr) {
      report.Line(L'B',
                  L"não encerrado: " + DescribeCopy(copy) + L" (" + SystemMessage(GetLastError()) + L")");
      ++failed;
      continue;
    }
    endings.push_back({copy, process, {}});
  }
  // Each window of each copy is asked once, as it appears (a copy just started may not have one yet).
  const ULONGLONG deadline = GetTickCount64() + kCloseWaitMs;
  for (;;) {
    bool running = false;
    for (auto& ending : endings) {
      if (WaitForSingleObject(ending.process, 0) == WAIT_OBJECT_0) continue;
      running = true;
      WindowSearch search{ending.copy.pid, {}};
      EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
      for (HWND window : search.windows) {
        if (ending.asked.insert(window).second) PostMessageW(window, WM_CLOSE, 0, 0);
      }
    }
    if (!running || GetTickCount64() >= deadline) break;
    Sleep(200);
  }
  for (auto& ending : endings) {
    const std::wstring what = DescribeCopy(ending.copy);
    if (WaitForSingleObject(ending.process, 0) == WAIT_OBJECT_0) {
      report.Line(L'S', what + L": encerrado em ordem");
    } else if (TerminateProcess(ending.process, 1) &&
               WaitForSingleObject(ending.process, 10000) == WAIT_OBJECT_0) {
      report.Line(L'S', what + L": não fechou em " + std::to_wstring(kCloseWaitMs / 1000) +
                            L" s e foi encerrado à força");
    } else {
      report.Line(L'B', L"não encerrado: " + what + L" (" + SystemMessage(GetLastError()) + L")");
      ++failed;
    }
    CloseHandle(ending.process);
  }
  return failed == 0 ? 0 : 1;
}

int Remove(const std::wstring& keep, Report& report) {
  return ForEachProgramEntry(keep, report, RemoveEntry) == 0 ? 0 : 1;
}

int PlainFolder(const std::wstring& folder, Report& report) {
  const FolderProblem problem = CheckPlainFolder(folder);
  if (problem.empty()) return 0;
  report.Line(L'B', problem);
  return 1;
}

int FolderRights(const std::wstring& folder, Report& report) {
  std::wstring sddl;
  const FolderProblem problem = ReadFolderSecurity(folder, sddl);
  if (!problem.empty()) {
    report.Line(L'B', problem);
    return 1;
  }
  report.Line(L'R', sddl);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  const std::set<std::wstring> with_report_only = {L"find",         L"stop",          L"service-installed",
                                                   L"service-stop", L"service-start", L"service-remove",
                                                   L"elevated"};
  const std::set<std::wstring> with_one = {L"check", L"remove", L"program-folder", L"plain-folder",
                                           L"folder-rights"};
  const std::set<std::wstring> with_two = {L"run-elevated", L"run-unelevated", L"service-register"};
  if (!((with_report_only.count(command) != 0 && argc == 3) || (with_one.count(command) != 0 && argc == 4) ||
        (with_two.count(command) != 0 && argc == 5))) {
    std::fputws(
        L"usage: installer-helper find|stop|service-installed|service-stop|service-start|service-remove|"
        L"elevated REPORT | check|remove KEEP REPORT | program-folder|plain-folder|folder-rights FOLDER "
        L"REPORT | "
        L"service-register PROGRAM_FOLDER DATA_FOLDER REPORT | run-elevated PROGRAM ARGUMENTS REPORT | "
        L"run-unelevated PROGRAM FOLDER REPORT\n",
        stderr);
    return 2;
  }
  Report report(argv[argc - 1]);
  if (!report.open()) return 2;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  int status = 0;
  if (command == L"find") status = Find(report);
  if (command == L"check") status = Check(argv[2], report);
  if (command == L"stop") status = Stop(report);
  if (command == L"remove") status = Remove(argv[2], report);
  if (command == L"service-installed") status = station_service::Installed(report);
  if (command == L"program-folder") status = station_service::PrepareProgramFolder(argv[2], report);
  if (command == L"service-register") status = station_service::Register(argv[2], argv[3], report);
  if (command == L"service-stop") status = station_service::Stop(report);
  if (command == L"service-start") status = station_service::Start(report);
  if (command == L"service-remove") status = station_service::Remove(report);
  if (command == L"plain-folder") status = PlainFolder(argv[2], report);
  if (command == L"folder-rights") status = FolderRights(argv[2], report);
  if (command == L"elevated") status = IsElevated() ? 0 : 1;
  if (command == L"run-elevated") status = RunElevated(argv[2], argv[3], report);
  if (command == L"run-unelevated") status = RunUnelevated(argv[2], argv[3], report);
  CoUninitialize();
  return status;
}
