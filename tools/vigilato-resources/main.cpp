// vigilato-resources: prints two lines about the running process of the given executable name: the
// column heads, then its working set and private bytes, handle count, and GDI and USER objects, as
// Windows reports them to any other program, and beside them the desktop program's own tally of the GDI
// and USER objects its shell made and has not released, and of all it made since it started. A figure
// the system does not keep is printed as "n/a" (Wine keeps no GDI or USER counts per process), the
// shell's as "n/a" for a program without one. Exit status 1 when no such process runs.
//
//   vigilato-resources NAME.exe
#include <windows.h>
// after windows.h
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "desktop/win32/shell_object_tally.h"

using vigilato::win32_shell::ShellObjectsOf;
using vigilato::win32_shell::ShellObjectTally;

namespace {

std::optional<DWORD> ProcessIdOf(const std::string& name) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  std::optional<DWORD> found;
  for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry)) {
    if (lstrcmpiA(entry.szExeFile, name.c_str()) == 0) found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

std::string Megabytes(SIZE_T bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// GetGuiResources answers 0 both for "none" and for "not kept"; only the error code tells them apart.
std::string GuiObjects(HANDLE process, DWORD kind) {
  SetLastError(ERROR_SUCCESS);
  const DWORD count = GetGuiResources(process, kind);
  if (count == 0 && GetLastError() != ERROR_SUCCESS) return "n/a";
  return std::to_string(count);
}

using ShellFigure = std::int64_t (ShellObjectTally::*)() const;

std::string FigureOf(const std::optional<ShellObjectTally>& tally, ShellFigure figure) {
  return tally ? std::to_string(((*tally).*figure)()) : "n/a";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vigilato-resources NAME.exe\n");
    return 2;
  }
  std::printf("%14s %14s %8s %6s %6s %10s %11s %11s\n", "working set", "private bytes", "handles", "GDI",
              "USER", "shell GDI", "shell USER", "shell made");
  const std::optional<DWORD> id = ProcessIdOf(argv[1]);
  const HANDLE process = id ? OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, *id) : nullptr;
  if (!process) {
    std::printf("%s is not running\n", argv[1]);
    return 1;
  }
  PROCESS_MEMORY_COUNTERS_EX memory{};
  std::string working_set = "n/a";
  std::string private_bytes = "n/a";
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory)) {
    working_set = Megabytes(memory.WorkingSetSize);
    // A running program has private memory: 0 is a figure the system does not keep (Wine's).
    if (memory.PrivateUsage != 0) private_bytes = Megabytes(memory.PrivateUsage);
  }
  // A running process holds some handles always (its threads, its console): a count of 0 is one the
  // system does not keep (Wine's).
  DWORD handles = 0;
  const std::string handle_count =
      GetProcessHandleCount(process, &handles) && handles != 0 ? std::to_string(handles) : "n/a";
  const std::optional<ShellObjectTally> shell = ShellObjectsOf(*id);
  std::printf("%14s %14s %8s %6s %6s %10s %11s %11s\n", working_set.c_str(), private_bytes.c_str(),
              handle_count.c_str(), GuiObjects(process, GR_GDIOBJECTS).c_str(),
              GuiObjects(process, GR_USEROBJECTS).c_str(),
              FigureOf(shell, &ShellObjectTally::LiveGdi).c_str(),
              FigureOf(shell, &ShellObjectTally::LiveUser).c_str(),
              FigureOf(shell, &ShellObjectTally::MadeInAll).c_str());
  CloseHandle(process);
  return 0;
}
