/*
 * Finds, drives and measures real windows on the test's own thread, and builds the station that
 * the views under test draw from. Waiting is done by serving messages: thread timers look for
 * awaited windows, and their ticks arrive through whichever message loop is running, a modal one
 * included. Pending watches sit in one table shared by the functions that set, fire and forget
 * them. The station writes its files first, then builds the objects that use them, and takes them
 * down in reverse.
 */
#include "win32_station.h"

#include <map>

#include "alias_section_writer.h"
#include "desktop/win32/win32_text.h"
#include "desktop/win32/win32_window.h"

namespace vigilato::win32_shell::test {
namespace {

// Pending watches by timer id: first what looks for the window, then what acts on it.
std::map<UINT_PTR, std::pair<std::function<HWND()>, std::function<void(HWND)>>>& Watches() {
  static std::map<UINT_PTR, std::pair<std::function<HWND()>, std::function<void(HWND)>>> watches;
  return watches;
}

void CALLBACK WatchTick(HWND, UINT, UINT_PTR timer, DWORD) {
  auto found = Watches().find(timer);
  // Killing a timer leaves a tick already queued, so a tick may come for a watch that is gone.
  if (found == Watches().end()) return;
  HWND window = found->second.first();
  if (window == nullptr || !IsWindowVisible(window)) return;
  KillTimer(nullptr, timer);
  // The action is moved out and its entry erased before it runs, since it may set or forget
  // watches itself or enter a modal loop. Running it from the table could destroy it midway.
  const auto act = std::move(found->second.second);
  Watches().erase(found);
  act(window);
}

struct ClassSearch {
  const wchar_t* window_class;
  HWND found;
  // Only a window this one owns, shown or not; null: any visible window.
  HWND owner = nullptr;
};

BOOL CALLBACK FindOfClass(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<ClassSearch*>(context);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (lstrcmpiW(name, search->window_class) != 0) return TRUE;
  // With an owner, visibility is not asked, so a hidden owned window is found too. Returning TRUE
  // goes on to the next window, FALSE ends the search.
  const bool wanted = search->owner != nullptr ? GetWindow(window, GW_OWNER) == search->owner
                                               : IsWindowVisible(window) != FALSE;
  if (!wanted) return TRUE;
  search->found = window;
  return FALSE;
}

BOOL CALLBACK FindStaticText(HWND window, LPARAM context) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  // A static without text, such as one showing only an icon, is passed over.
  if (lstrcmpiW(name, L"Static") == 0 && GetWindowTextLengthW(window) > 0) {
    *reinterpret_cast<std::string*>(context) = WindowTextUtf8(window);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so one that already holds succeeds even with a zero
  // timeout.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ServeMessagesBriefly();
  }
  return true;
}

void WhenWindowAppears(std::function<HWND()> find, std::function<void(HWND)> act) {
  // Without a window the system picks a fresh id, which becomes the key in the table.
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, WatchTick);
  Watches()[timer] = {std::move(find), std::move(act)};
}

void ForgetWatches() {
  for (const auto& watch : Watches()) KillTimer(nullptr, watch.first);
  Watches().clear();
}

HWND VisibleThreadWindow(const wchar_t* window_class) {
  ClassSearch search{window_class, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND OwnedWindowOfClass(HWND owner, const wchar_t* window_class) {
  ClassSearch search{window_class, nullptr, owner};
  EnumThreadWindows(GetCurrentThreadId(), FindOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string MessageBoxText(HWND box) {
  std::string text;
  EnumChildWindows(box, FindStaticText, reinterpret_cast<LPARAM>(&text));
  return text;
}

std::vector<std::string> ComboItems(HWND combo) {
  std::vector<std::string> items;
  // On failure this is CB_ERR, -1, and the list stays empty.
  const auto count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.push_back(Narrow(text));
  }
  return items;
}

void PickInCombo(HWND parent, int id, int index) {
  HWND combo = GetDlgItem(parent, id);
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // CB_SETCURSEL does not notify the parent, so the notification a user's pick causes is sent by
  // hand.
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

RECT ChildRect(HWND child) {
  RECT at{};
  GetWindowRect(child, &at);
  // A RECT is mapped as its two corner points, from screen to parent coordinates.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&at), 2);
  const int dpi = WindowDpi(child);
  return RECT{UnscaleFromDpi(at.left, dpi), UnscaleFromDpi(at.top, dpi), UnscaleFromDpi(at.right, dpi),
              UnscaleFromDpi(at.bottom, dpi)};
}

SIZE ClientSize(HWND window) { return ClientSizeInDesignPixels(window); }

RECT SendScalingChange(HWND window, int dpi) {
  const int from = WindowDpi(window);
  RECT before{};
  GetWindowRect(window, &before);
  // From 96 to 144 dpi, a window from x 100 to 500 is suggested 110 to 710: moved by 10, its width
  // 400 grown to 600.
  RECT suggested{before.left + 10, before.top + 20,
                 before.left + 10 + MulDiv(before.right - before.left, dpi, from),
                 before.top + 20 + MulDiv(before.bottom - before.top, dpi, from)};
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  return suggested;
}

bool DrawsOnItsTopRow(HWND control) {
  RECT area{};
  GetClientRect(control, &area);
  HDC screen = GetDC(nullptr);
  HDC drawing = CreateCompatibleDC(screen);
  // Made from the screen's context: a new memory context holds a monochrome bitmap, and one
  // compatible with it would lose the colours compared below.
  HBITMAP pixels = CreateCompatibleBitmap(screen, area.right, area.bottom);
  ReleaseDC(nullptr, screen);
  HGDIOBJ previous = SelectObject(drawing, pixels);
  SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(drawing), PRF_CLIENT | PRF_ERASEBKGND);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  bool drawn = false;
  for (int x = 0; x < area.right && !drawn; ++x) drawn = GetPixel(drawing, x, 0) != face;
  // A bitmap still selected into a context cannot be deleted, so the previous one goes back first.
  SelectObject(drawing, previous);
  DeleteObject(pixels);
  DeleteDC(drawing);
  return drawn;
}

Win32Station::Win32Station(bool with_settings, std::vector<std::string> more_aliases) {
  // Installed before the worker exists, so its notices are recorded from the start.
  previous_notifier_ = InstallUserNotifier(&notifier_);
  more_aliases.insert(more_aliases.begin(), kAlias);
  for (const std::string& alias : more_aliases)
    WriteAliasSection(AliasFile(), {alias, "1", "localhost:C:\\dados\\posto.fdb", "SYSDBA", "segredo"});
  if (with_settings) {
    testing::WriteFileBytes(SettingsFile(), std::string("[Geral]\r\nAlias=") + kAlias +
                                                "\r\nHostClone=" + kHost + "\r\nTipoEnvio=Combustivel\r\n");
  } else {
    testing::WriteFileBytes(SettingsFile(), "[Geral]\r\n");
  }
  dm_ = std::make_unique<TDM>(AliasFile());
  settings_ = std::make_unique<TSettings>(SettingsFile());
  worker_ = std::make_unique<TThreadMonitoraPreco>(*dm_, *settings_);
  control_ = std::make_unique<Win32WorkerControl>(*worker_);
}

Win32Station::~Win32Station() {
  // The control refers to the worker and goes first. The worker is stopped and destroyed before
  // the previous notifier returns, and the settings and database module it uses outlive it as
  // members.
  control_.reset();
  worker_->Stop();
  worker_.reset();
  InstallUserNotifier(previous_notifier_);
}

}  // namespace vigilato::win32_shell::test
