// Goes through the station installer's pages as a technician would, for the installer's tests and the
// screenshots:
//   installer-pages [--service] INSTALLER.exe [PNG_FOLDER]
// Starts the installer, waits for its directory page, writes what it proposes ("folder: ..." and the
// page's text, "directory page: ...", and its service option, "service option: TEXT (checked|unchecked)")
// to standard output as UTF-8, with --service checks that option, takes the default (Next), waits for the
// finish page, writes its text ("finish page: ..."), leaves the program unstarted (its check box cleared)
// and closes the installer with Finish. With PNG_FOLDER, each page is also written there as a picture
// (installer-directory.png, installer-finish.png). Its exit code is the installer's; 10 when a page did
// not come within a minute.
#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screen_picture.h"

namespace {

// The controls of NSIS's pages this looks at.
constexpr int kNextButton = 1;
constexpr int kDirectoryEdit = 1019;
constexpr int kDirectoryText = 1006;
constexpr int kServiceOption = 1300;

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), size, nullptr,
                      nullptr);
  for (auto& character : utf8) {
    if (character == '\r' || character == '\n') character = ' ';
  }
  return utf8;
}

// A control's text, asked of it (GetWindowText gives another process's edit control only its caption).
std::wstring TextOf(HWND window) {
  const auto length = static_cast<std::size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  text.resize(static_cast<std::size_t>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                                    reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

struct Search {
  DWORD pid = 0;
  HWND found = nullptr;
};

BOOL CALLBACK FindInstallerWindow(HWND window, LPARAM search_address) {
  auto* search = reinterpret_cast<Search*>(search_address);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == search->pid && IsWindowVisible(window) && GetDlgItem(window, kNextButton) != nullptr) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// A named callback rather than a lambda: 32-bit Windows calls it with the stdcall convention.
BOOL CALLBACK AddChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

std::vector<HWND> Descendants(HWND window) {
  std::vector<HWND> found;
  EnumChildWindows(window, AddChild, reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND VisibleControl(HWND window, int id) {
  for (HWND child : Descendants(window)) {
    if (GetDlgCtrlID(child) == id && IsWindowVisible(child)) return child;
  }
  return nullptr;
}

// The visible static text of the page that holds `part`, or null.
HWND StaticWith(HWND window, const std::wstring& part) {
  for (HWND child : Descendants(window)) {
    wchar_t class_name[32] = {};
    GetClassNameW(child, class_name, 32);
    if (IsWindowVisible(child) && lstrcmpiW(class_name, L"Static") == 0 &&
        TextOf(child).find(part) != std::wstring::npos) {
      return child;
    }
  }
  return nullptr;
}

// The finish page's visible check box that starts the program, or null until the page has made it.
HWND RunCheckBox(HWND window) {
  for (HWND child : Descendants(window)) {
    wchar_t class_name[32] = {};
    GetClassNameW(child, class_name, 32);
    if (IsWindowVisible(child) && lstrcmpiW(class_name, L"Button") == 0 &&
        (GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX &&
        TextOf(child).find(L"agora") != std::wstring::npos) {
      return child;
    }
  }
  return nullptr;
}

template <typename Condition>
bool WaitFor(Condition condition) {
  for (int tries = 0; tries < 600; ++tries) {
    if (condition()) return true;
    Sleep(100);
  }
  return false;
}

// The window's pixels as they are on the screen, as a PNG file.
bool WritePicture(HWND window, const std::wstring& file) {
  RECT area{};
  GetWindowRect(window, &area);
  return vigilato::win32_shell::test::SaveScreenAreaPng(area, file);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool check_service = argc > 1 && std::wstring(argv[1]) == L"--service";
  if (check_service) {
    --argc;
    ++argv;
  }
  if (argc != 2 && argc != 3) {
    std::fputs("usage: installer-pages [--service] INSTALLER.exe [PNG_FOLDER]\n", stderr);
    return 2;
  }
  const std::wstring pictures = argc == 3 ? argv[2] : L"";
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "installer-pages: the installer did not start (%lu)\n", GetLastError());
    return 2;
  }
  Search search{process.dwProcessId, nullptr};
  HWND edit = nullptr;
  const bool directory_shown = WaitFor([&] {
    search.found = nullptr;
    EnumWindows(FindInstallerWindow, reinterpret_cast<LPARAM>(&search));
    edit = search.found != nullptr ? VisibleControl(search.found, kDirectoryEdit) : nullptr;
    return edit != nullptr;
  });
  if (!directory_shown) {
    std::fputs("installer-pages: no directory page\n", stderr);
    TerminateProcess(process.hProcess, 1);
    return 10;
  }
  HWND installer = search.found;
  // The page is drawn once it is shown; give it its moment before it is pictured.
  Sleep(500);
  std::printf("folder: %s\n", Utf8(TextOf(edit)).c_str());
  if (HWND text = VisibleControl(installer, kDirectoryText)) {
    std::printf("directory page: %s\n", Utf8(TextOf(text)).c_str());
  }
  HWND service_option = VisibleControl(installer, kServiceOption);
  if (service_option != nullptr) {
    if (check_service) SendMessageW(service_option, BM_SETCHECK, BST_CHECKED, 0);
    const bool checked = SendMessageW(service_option, BM_GETCHECK, 0, 0) == BST_CHECKED;
    std::printf("service option: %s (%s)\n", Utf8(TextOf(service_option)).c_str(),
                checked ? "checked" : "unchecked");
  } else if (check_service) {
    std::fputs("installer-pages: no service option on the directory page\n", stderr);
    TerminateProcess(process.hProcess, 1);
    return 10;
  }
  if (!pictures.empty() && !WritePicture(installer, pictures + L"\\installer-directory.png")) {
    std::fputs("installer-pages: the directory page was not pictured\n", stderr);
  }
  std::fflush(stdout);
  PostMessageW(installer, WM_COMMAND, MAKEWPARAM(kNextButton, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(installer, kNextButton)));

  // The finish page makes its text first, then its check box to start the program, then checks it: the
  // page is whole once the box reads checked, and cannot check it again after that.
  HWND finish_text = nullptr;
  HWND run_box = nullptr;
  if (!WaitFor([&] {
        finish_text = StaticWith(installer, L"foi instalado em");
        run_box = RunCheckBox(installer);
        return finish_text != nullptr && run_box != nullptr &&
               SendMessageW(run_box, BM_GETCHECK, 0, 0) == BST_CHECKED;
      })) {
    std::fputs("installer-pages: no finish page with its check box to start the program\n", stderr);
    TerminateProcess(process.hProcess, 1);
    return 10;
  }
  Sleep(500);
  std::printf("finish page: %s\n", Utf8(TextOf(finish_text)).c_str());
  if (!pictures.empty() && !WritePicture(installer, pictures + L"\\installer-finish.png")) {
    std::fputs("installer-pages: the finish page was not pictured\n", stderr);
  }
  std::fflush(stdout);
  // The program is not started from here: the caller starts it as a log-on would, and a program
  // started here would fail its checks. Finish is pressed once the box reads cleared.
  SendMessageW(run_box, BM_SETCHECK, BST_UNCHECKED, 0);
  if (SendMessageW(run_box, BM_GETCHECK, 0, 0) != BST_UNCHECKED) {
    std::fputs("installer-pages: the check box to start the program stays checked\n", stderr);
    TerminateProcess(process.hProcess, 1);
    return 10;
  }
  PostMessageW(installer, WM_COMMAND, MAKEWPARAM(kNextButton, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(installer, kNextButton)));
  DWORD status = 10;
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CoUninitialize();
  return static_cast<int>(status);
}
