// The tests' own hand on the desktop program's main window from outside its process, as an operator
// would use it: shows it, prints what its status area and its buttons say, clicks a button, and confirms
// the configuration dialog with another kind of sending picked.
//   desktop-window status                 the window shown; prints "connection=TEXT", "button=CAPTION
//                                         enabled|disabled" and one "CAPTION VALUE" line per status row
//   desktop-window click ID               posts a click of the window's button ID
//   desktop-window settings TIPO_ENVIO    opens the configuration dialog, picks the kind of sending and
//                                         confirms it; 1 when the dialog did not open or close in time
//   desktop-window windows                one "PROGRAM<TAB>CLASS<TAB>TEXT" line per visible top-level window
//                                         (a message dialog's TEXT is its message)
//   desktop-window close-messages         confirms every message dialog shown
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The ids of the program's main window and configuration dialog.
constexpr int kBtnConfig = 101;
constexpr int kLbStatus = 102;
constexpr int kBtnIniciarParar = 104;
constexpr int kFirstStatusRow = 200;
constexpr int kCBTiposEnvio = 207;
constexpr int kImgOK = 210;
constexpr const wchar_t* kMessageDialogClass = L"TFrmCaixaDialogo";
constexpr int kLblMensagem = 106;
constexpr int kMessageOK = 107;

std::string Utf8(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr,
                      nullptr);
  return out;
}

std::wstring Wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

std::string TextOf(HWND window) {
  wchar_t text[512];
  // WM_GETTEXT across processes is marshalled by the system.
  const LRESULT length = SendMessageW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
  return Utf8(std::wstring(text, static_cast<std::size_t>(length)));
}

HWND WaitForWindow(const wchar_t* window_class, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (HWND window = FindWindowW(window_class, nullptr); window != nullptr) return window;
    std::this_thread::sleep_for(100ms);
  }
  return nullptr;
}

void PostClick(HWND parent, int id) {
  PostMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(parent, id)));
}

int PrintStatus(HWND window) {
  // Shown, the window refreshes what it tells every second.
  if (!IsWindowVisible(window)) {
    ShowWindow(window, SW_SHOWNOACTIVATE);
    std::this_thread::sleep_for(1500ms);
  }
  std::printf("connection=%s\n", TextOf(GetDlgItem(window, kLbStatus)).c_str());
  HWND button = GetDlgItem(window, kBtnIniciarParar);
  std::printf("button=%s %s\n", TextOf(button).c_str(), IsWindowEnabled(button) ? "enabled" : "disabled");
  for (int row = 0;; ++row) {
    HWND caption = GetDlgItem(window, kFirstStatusRow + row * 2);
    if (caption == nullptr) break;
    std::printf("%s %s\n", TextOf(caption).c_str(),
                TextOf(GetDlgItem(window, kFirstStatusRow + row * 2 + 1)).c_str());
  }
  return 0;
}

int ConfirmSettings(HWND window, const std::string& tipo_envio) {
  PostClick(window, kBtnConfig);
  HWND dialog = WaitForWindow(L"TFrmConfig", 60s);
  if (dialog == nullptr) {
    std::fprintf(stderr, "the configuration dialog did not open\n");
    return 1;
  }
  // Its lists are filled once it has loaded the stored values (the station's hosts from the database).
  std::this_thread::sleep_for(3s);
  HWND combo = GetDlgItem(dialog, kCBTiposEnvio);
  const LRESULT index = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(Wide(tipo_envio).c_str()));
  if (index == CB_ERR) {
    std::fprintf(stderr, "no kind of sending '%s' in the dialog\n", tipo_envio.c_str());
    return 1;
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kCBTiposEnvio, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  PostMessageW(GetDlgItem(dialog, kImgOK), BM_CLICK, 0, 0);
  const auto end = std::chrono::steady_clock::now() + 60s;
  // Gone, not only hidden: the dialog's window is destroyed once its loop has ended.
  while (IsWindow(dialog)) {
    if (std::chrono::steady_clock::now() > end) {
      std::fprintf(stderr, "the configuration dialog did not close\n");
      return 1;
    }
    std::this_thread::sleep_for(100ms);
  }
  return 0;
}

// The file name of the program that made `window`.
std::string ProgramOf(HWND window) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return "?";
  wchar_t path[MAX_PATH];
  DWORD length = MAX_PATH;
  const bool named = QueryFullProcessImageNameW(process, 0, path, &length) != FALSE;
  CloseHandle(process);
  if (!named) return "?";
  const std::wstring full(path, length);
  return Utf8(full.substr(full.find_last_of(L"\\/") + 1));
}

std::wstring ClassOf(HWND window) {
  wchar_t name[128];
  const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return std::wstring(name, static_cast<std::size_t>(length));
}

BOOL CALLBACK PrintWindow(HWND window, LPARAM /*unused*/) {
  if (!IsWindowVisible(window)) return TRUE;
  const std::wstring window_class = ClassOf(window);
  const std::string text =
      window_class == kMessageDialogClass ? TextOf(GetDlgItem(window, kLblMensagem)) : TextOf(window);
  std::printf("%s\t%s\t%s\n", ProgramOf(window).c_str(), Utf8(window_class).c_str(), text.c_str());
  return TRUE;
}

BOOL CALLBACK ConfirmMessage(HWND window, LPARAM /*unused*/) {
  if (IsWindowVisible(window) && ClassOf(window) == kMessageDialogClass) {
    PostMessageW(GetDlgItem(window, kMessageOK), BM_CLICK, 0, 0);
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(
        stderr, "usage: desktop-window status | click ID | settings TIPO_ENVIO | windows | close-messages\n");
    return 2;
  }
  const std::string action = argv[1];
  if (action == "windows") return EnumWindows(PrintWindow, 0) ? 0 : 1;
  if (action == "close-messages") return EnumWindows(ConfirmMessage, 0) ? 0 : 1;
  HWND window = WaitForWindow(L"TFrmPrincipal", 60s);
  if (window == nullptr) {
    std::fprintf(stderr, "no main window of the desktop program\n");
    return 1;
  }
  if (action == "status") return PrintStatus(window);
  if (action == "click" && argc == 3) {
    PostClick(window, std::atoi(argv[2]));
    return 0;
  }
  if (action == "settings" && argc == 3) return ConfirmSettings(window, argv[2]);
  std::fprintf(stderr, "unknown action\n");
  return 2;
}
