#include "elevation.h"

#include <windows.h>

#include <shellapi.h>

#include "system_message.h"

bool IsElevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) &&
                        elevation.TokenIsElevated;
  CloseHandle(token);
  return elevated;
}

int RunElevated(const std::wstring& program, const std::wstring& arguments, Report& report) {
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof(run);
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  run.lpVerb = L"runas";
  run.lpFile = program.c_str();
  run.lpParameters = arguments.c_str();
  run.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&run) || run.hProcess == nullptr) {
    const DWORD error = GetLastError();
    report.Line(L'B', error == ERROR_CANCELLED
                          ? std::wstring(L"a elevação (permissão de administrador) foi recusada")
                          : L"o instalador não pôde ser executado como administrador (" +
                                SystemMessage(error) + L")");
    return static_cast<int>(error == 0 ? ERROR_CANCELLED : error);
  }
  WaitForSingleObject(run.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(run.hProcess, &status);
  CloseHandle(run.hProcess);
  return static_cast<int>(status);
}
