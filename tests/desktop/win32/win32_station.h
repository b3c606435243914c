// What the tests of the Windows views share: a station folder with a settings file and an alias file
// (no database: no Firebird client exists for Windows here, so the database module stays unconnected),
// the instances the views draw, and ways to serve the thread's messages while a modal loop or a timer
// does its work.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "data/database_module.h"
#include "desktop/win32/win32_main_thread.h"
#include "desktop/win32/win32_worker_control.h"
#include "monitor/thread_monitora_preco.h"
#include "support/recording_notifier.h"
#include "support/temp_folder.h"

namespace vigilato::win32_shell::test {

inline constexpr const char* kAlias = "VIGILATO_W15";
inline constexpr const char* kHost = "CAIXA1";

// Serves the thread's messages until `done` holds or `timeout` has passed; whether it held.
bool ServeUntil(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(15));

// Runs `act` once on this thread as soon as `find` returns a visible window (polled every 50 ms by a
// thread timer, so also inside a modal loop).
void WhenWindowAppears(std::function<HWND()> find, std::function<void(HWND)> act);
// Ends the watches still waiting (what they would act on belongs to a test that has ended: a watch left
// behind would run in a later test over released objects).
void ForgetWatches();

// A window of class `window_class` on this thread that `owner` owns, shown or not, or null.
HWND OwnedWindowOfClass(HWND owner, const wchar_t* window_class);
// The visible window of class `window_class` on this thread, or null.
HWND VisibleThreadWindow(const wchar_t* window_class);
// The text of the first static control of a standard message box.
std::string MessageBoxText(HWND box);

// The texts of a combo box's items, in its order.
std::vector<std::string> ComboItems(HWND combo);
// What the user does with the mouse: selects the item at `index` of the combo box `id`, and the box tells
// its parent.
void PickInCombo(HWND parent, int id, int index);

// The design-pixel rectangle of `child` within its parent's client area.
RECT ChildRect(HWND child);
SIZE ClientSize(HWND window);

// Whether `control`, drawn as it draws itself, puts anything but the dialog face's colour on its topmost
// row of pixels: where its text touches that edge, the part of a glyph above it (an accent) is cut off.
bool DrawsOnItsTopRow(HWND control);

// Tells `window` what the system tells it when its monitor's scale becomes `dpi` (WM_DPICHANGED), with
// a suggested rectangle a little to the right and below and grown by the scale; returns that rectangle.
RECT SendScalingChange(HWND window, int dpi);

class Win32Station {
 public:
  // Settings naming kAlias and kHost (empty values when `with_settings` is false); an alias file with
  // kAlias and the other aliases given; the current directory is the station folder (the logs go there).
  explicit Win32Station(bool with_settings = true, std::vector<std::string> more_aliases = {});
  ~Win32Station();

  std::filesystem::path SettingsFile() const { return folder_ / "Vigilato.ini"; }
  std::filesystem::path AliasFile() const { return folder_ / "Cortessa.ini"; }

  TDM& DM() { return *dm_; }
  TSettings& Settings() { return *settings_; }
  TThreadMonitoraPreco& Worker() { return *worker_; }
  Win32WorkerControl& Control() { return *control_; }
  testing::RecordingNotifier& Notifier() { return notifier_; }

 private:
  testing::TempFolder folder_{"vigilato-win32"};
  testing::ScopedCurrentDirectory current_{folder_.Path()};
  testing::RecordingNotifier notifier_;
  UserNotifier* previous_notifier_ = nullptr;
  MainThreadCalls main_thread_calls_;
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<TSettings> settings_;
  std::unique_ptr<TThreadMonitoraPreco> worker_;
  std::unique_ptr<Win32WorkerControl> control_;
};

}  // namespace vigilato::win32_shell::test
