// The main window: a small status window that tells whether the station database is connected and
// which alias and host are configured, lets the user stop and start the worker and open the
// configuration dialog, and shows below them what the worker has been doing (the status area). It is
// normally hidden; closing it only hides it again. Where the Windows service runs the worker, it shows and
// controls the service instead (app/service_view.h).
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "app/desktop_content.h"
#include "app/main_window_refresh.h"
#include "app/status_area.h"
#include "app/worker_status.h"
#include "desktop/win32/win32_window.h"

namespace vigilato {

class ServiceView;
class TDM;
class TSettings;

}  // namespace vigilato

namespace vigilato::win32_shell {

class Win32WorkerControl;

class TFrmPrincipal {
 public:
  // Numbered away from IDOK and IDCANCEL, which the keyboard navigation sends for Enter and Esc.
  enum Control {
    kBtnConfig = 101,
    kLbStatus,
    kLbDatabaseHost,
    kBtnIniciarParar,
    kBtnAbrirPasta,
    kFirstStatusRow = 200
  };
  static constexpr UINT_PTR kStatusTimer = 1;
  static constexpr const wchar_t* kWindowClass = kMainWindowClass;
  // Where the status area begins, below the window's own controls, and the height of one of its rows.
  static constexpr int kStatusAreaTop = MainWindowText::kStatusAreaTop;
  static constexpr int kStatusRowHeight = 17;
  static constexpr int kStatusCaptionWidth = 120;

  // What the worker has been doing, for the connection line and the status area.
  using StatusSource = std::function<WorkerStatusSnapshot()>;
  // Opens a folder in the system's file browser (tests record it instead).
  using FolderOpener = std::function<void(const std::filesystem::path&)>;

  // The worker control, the database module and the settings are not owned.
  TFrmPrincipal(Win32WorkerControl& worker_control, TDM& dm, TSettings& settings, StatusSource status_source,
                FolderOpener open_folder = {});
  ~TFrmPrincipal();
  TFrmPrincipal(const TFrmPrincipal&) = delete;
  TFrmPrincipal& operator=(const TFrmPrincipal&) = delete;

  // Hides, then shows the window in front: showing runs FormShow, which refreshes it.
  void Show();
  void Hide();
  bool Visible() const;

  // Reads again what the shown window tells (app/main_window_refresh.h) and draws it: the connection
  // status, the alias and host line, the buttons and the status area. Once a second while shown.
  void Refresh();

  void btnIniciarPararClick();
  void btnConfigClick();

  // From now on the window shows and controls the Windows service through `view` (not owned), not the
  // worker: its state and status, "Parar"/"Iniciar" pausing and continuing it, the settings told to it.
  void ViewService(ServiceView* view);

  HWND Window() const { return window_; }
  HWND ControlWindow(int id) const { return GetDlgItem(window_, id); }
  // The status area's rows as drawn: caption, value and hover text of each.
  std::vector<StatusAreaLine> StatusRows() const;
  Colour StatusColour() const { return status_colour_; }
  Colour DatabaseHostColour() const { return host_colour_; }

  bool PodeFechar = false;
  Win32WorkerControl& worker_control_;

  void Attach(HWND window) { window_ = window; }
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  void FormCreate();
  void FormShow();
  void ShowWorkerState();
  void ShowConnection(const MainWindowContent& content);
  void ShowButtons(const MainWindowContent& content);
  void ShowStatusArea(const StatusAreaContent& content);
  void SetLabel(int id, const std::string& text);
  void MakeStatusRows(std::size_t count);
  void PlaceButtons();
  void PlaceFolderButtonAndFit();
  void DpiChanged(int dpi, const RECT& suggested);
  void btnAbrirPastaClick();
  // A button's command, acted on only while the button takes it (shown and enabled).
  void ButtonCommand(int id);
  // Enter and Esc, as the keyboard navigation hands them on (IDOK, IDCANCEL).
  void EnterPressed();
  void EscapePressed();
  // The button Enter presses: the focused one, where it is one of the window's enabled buttons.
  int DefaultButton() const;
  // The focus goes to a control that takes the keys where it is on none (its control was disabled).
  void KeepFocusOnAControl();
  // On activation: to the control that had it when the window was left, else the first that takes it.
  void RestoreFocus();

  TDM& dm_;
  TSettings& settings_;
  ServiceView* service_view_ = nullptr;
  StatusSource status_source_;
  FolderOpener open_folder_;
  HWND window_ = nullptr;
  HWND tooltip_ = nullptr;
  HFONT font_ = nullptr;
  Colour status_colour_ = kBlack;
  Colour host_colour_ = kBlack;
  std::size_t status_rows_ = 0;
  // The control that had the focus when the window was last deactivated; it gets it back.
  HWND focus_when_inactive_ = nullptr;
  std::filesystem::path log_folder_;
};

}  // namespace vigilato::win32_shell
