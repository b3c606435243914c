// The configuration dialog's view: draws the lists and selections of the configuration form
// (app/config_form.h) in standard controls and forwards the user's picks to it. The dialog uses the
// database module and the worker's working host while it is open, so whoever opens it holds the worker
// paused until it has closed.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/config_form.h"
#include "app/desktop_program_options.h"
#include "config/alias_file.h"
#include "config/settings.h"

namespace vigilato {

class TDM;

}  // namespace vigilato

namespace vigilato::win32_shell {

class TFrmConfig {
 public:
  static constexpr int kClientWidth = 333;
  static constexpr int kClientHeight = 548;
  static constexpr const char* kCaption = "Configurações Primarias";
  static constexpr const wchar_t* kWindowClass = L"TFrmConfig";
  enum Control {
    kImgOrv = 201,
    kLbl1,
    kComboAlias,
    kLblHost,
    kComboHosts,
    kLabel1,
    kCBTiposEnvio,
    kLabel2,
    kMemoSubGrupo,
    kImgOK,
    kImgCancel
  };
  // The panel at the bottom that holds the two action pictures, in design pixels.
  static constexpr RECT kPanel7{0, 438, kClientWidth, kClientHeight};
  static constexpr COLORREF kPanel7Colour = RGB(205, 205, 205);

  TFrmConfig(TDM& dm, const std::filesystem::path& alias_file, WorkingHostSetter set_working_host,
             std::chrono::milliseconds wait_before_reconnect = ConfigForm::kWaitBeforeReconnect);
  ~TFrmConfig();
  TFrmConfig(const TFrmConfig&) = delete;
  TFrmConfig& operator=(const TFrmConfig&) = delete;

  ConfigForm& Form() { return form_; }

  // Pre-selects the stored values (see ConfigForm::Load) and draws them.
  void Load(const SettingsValues& stored);
  // Shows the dialog modally; true when the user confirmed.
  bool ShowModal();

  HWND Window() const { return window_; }
  HWND ControlWindow(int id) const { return GetDlgItem(window_, id); }

  void Attach(HWND window) { window_ = window; }
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  void MakeControls();
  void PlaceControls();
  void DpiChanged(int dpi, const RECT& suggested);
  void ShowForm();
  void ShowHosts();
  void comboAliasChange();
  void comboHostsChange();
  void CBTiposEnvioChange();
  void ImgOKClick();
  void End(bool confirmed);
  void PaintPanel();

  ConfigForm form_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HFONT caption_font_ = nullptr;
  HBRUSH panel_brush_ = nullptr;
  bool done_ = false;
  bool confirmed_ = false;
  bool showing_form_ = false;
};

// Runs the configuration dialog for `settings`: pre-selects the stored values (connecting the database
// when it is closed, to list the hosts), and when the user confirms, stores the four values and saves
// them. True exactly when the user confirmed. Errors of the first connection leave before the dialog
// is shown.
bool EditParams(TSettings& settings, TDM& dm, const WorkingHostSetter& set_working_host,
                const std::filesystem::path& alias_file = DefaultAliasFilePath());

// The program's configuration dialog over the alias file `alias_file`, for the program's options;
// picking a host in it sets the worker's working host at once.
EditParamsFunction ConfigDialogEditParams(std::filesystem::path alias_file);

}  // namespace vigilato::win32_shell
