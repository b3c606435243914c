// Renders the Windows views to PNG files (scripts/screenshots): the main window paused and running,
// the tray menu, the message dialog's six kinds and the configuration dialog, each as it is on screen;
// then the program over a station on a Firebird server: its main window connected once the service
// accepted a request, and its configuration dialog listing the station's hosts. Not a test.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

#include "desktop/win32/config_dialog.h"
#include "desktop/win32/main_window.h"
#include "desktop/win32/message_dialog.h"
#include "desktop/win32/tray_module.h"
#include "desktop/win32/win32_main_thread.h"
#include "desktop/win32/win32_worker_control.h"
#include "desktop_on_station.h"
#include "win32_station.h"
#include "windows/screen_picture.h"

namespace vigilato::win32_shell {
namespace {

std::filesystem::path output_folder;

// Writes the screen's pixels under `area` to `name`.png.
void SaveScreenArea(RECT area, const std::string& name) {
  const std::wstring file = (output_folder / ("win32-" + name + ".png")).wstring();
  if (test::SaveScreenAreaPng(area, file)) {
    std::printf("%ls\n", file.c_str());
  } else {
    std::fprintf(stderr, "could not write %ls\n", file.c_str());
  }
}

void SaveWindow(HWND window, const std::string& name) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
  test::ServeUntil([] { return false; }, std::chrono::milliseconds(700));
  RECT area{};
  GetWindowRect(window, &area);
  SaveScreenArea(area, name);
}

// Shows a modal window, saves it once it is on screen, then ends it with `end`.
void SaveModal(HWND window, const std::string& name, std::function<void(HWND)> end,
               std::function<void()> show) {
  test::WhenWindowAppears([window] { return window; },
                          [window, name, end](HWND) {
                            SaveWindow(window, name);
                            end(window);
                          });
  show();
}

void SaveMessageDialogs() {
  struct Kind {
    const char* name;
    void (TFrmCaixaDialogo::*prepare)(const std::string&);
    const char* text;
  };
  const Kind kinds[] = {
      {"message-erro", &TFrmCaixaDialogo::PreparaMessageERRO, "O Alias [VARADE3] não está configurado."},
      {"message-erro-visita", &TFrmCaixaDialogo::PreparaMessageERROVisita,
       "Erro ao conectar.\r\nChame o suporte."},
      {"message-informacao", &TFrmCaixaDialogo::PreparaMessageInformacao, "Preços enviados."},
      {"message-aviso", &TFrmCaixaDialogo::PreparaShowMessage, "Atenção: verifique os preços."},
      {"message-sim-nao", &TFrmCaixaDialogo::PreparaMessageSimNao, "Deseja continuar?"},
      {"message-sim-nao-cancelar", &TFrmCaixaDialogo::PreparaMessageSimNaoCancelar, "Salvar as alterações?"},
  };
  for (const Kind& kind : kinds) {
    TFrmCaixaDialogo dialog;
    (dialog.*kind.prepare)(kind.text);
    SaveModal(
        dialog.Window(), kind.name, [](HWND window) { PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0); },
        [&dialog] { dialog.ShowModal(); });
  }
}

void SaveMainWindowAndTray(test::Win32Station& station) {
  WorkerStatusSnapshot status;
  TFrmPrincipal window(
      station.Control(), station.DM(), station.Settings(), [&status] { return status; },
      [](const std::filesystem::path&) {});
  window.Show();
  SaveWindow(window.Window(), "main-window-paused");
  station.Worker().SetActive(true);
  SendMessageW(window.ControlWindow(TFrmPrincipal::kBtnIniciarParar), BM_CLICK, 0, 0);
  test::ServeUntil([] { return false; }, std::chrono::milliseconds(3000));
  status.consecutive_failed_cycles = 3;
  status.last_error = "Erro MonitorarPrecos: Cliente do Firebird não encontrado.";
  status.last_error_time = std::chrono::system_clock::now();
  window.Show();
  SaveWindow(window.Window(), "main-window-running");

  TDMThread tray(window, station.Control(), station.Settings(), station.DM(), [] { return true; });
  // The menu as the tray opens it, at the middle of the screen.
  test::WhenWindowAppears([] { return test::VisibleThreadWindow(L"#32768"); },
                          [](HWND menu) {
                            SaveWindow(menu, "tray-menu");
                            EndMenu();
                          });
  SendMessageW(tray.Window(), TDMThread::kIconMessage, MAKEWPARAM(600, 400),
               MAKELPARAM(WM_CONTEXTMENU, TDMThread::kIconId));
  test::ServeUntil([] { return false; }, std::chrono::milliseconds(500));
}

void SaveConfigDialog(test::Win32Station& station) {
  TFrmConfig dialog(station.DM(), station.AliasFile(), {});
  dialog.Load(SettingsValues{.AliasOrv = "x",
                             .HostClone = "",
                             .TipoEnvio = "SubGrupos Selecionados",
                             .SubGrupos = "GASOLINA;DIESEL"});
  SaveModal(
      dialog.Window(), "config-dialog", [](HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); },
      [&dialog] { dialog.ShowModal(); });
}

// Opened from the tray while the worker runs, as the operator opens it.
bool SaveViewsOnStation(const test::StationOnServer& station) {
  test::AddStationHosts(station.alias, {"CAIXA02", "GERÊNCIA"});
  test::MarkStationUnsent(station.alias);
  test::DesktopOnStation desktop(station);
  if (!desktop.Start() || !desktop.WaitForPublication()) {
    std::fprintf(stderr, "win32-screenshots: the program on the station published nothing\n");
    return false;
  }
  SaveWindow(desktop.Program().FrmPrincipal()->Window(), "main-window-connected");
  // The window is normally hidden while the operator opens the dialog from the tray.
  desktop.Program().FrmPrincipal()->Hide();
  // The host list dropped open, as the operator sees the hosts.
  test::WhenWindowAppears([] { return test::VisibleThreadWindow(TFrmConfig::kWindowClass); },
                          [](HWND dialog) {
                            HWND hosts = GetDlgItem(dialog, TFrmConfig::kComboHosts);
                            SendMessageW(hosts, CB_SHOWDROPDOWN, TRUE, 0);
                            SaveWindow(dialog, "config-dialog-station");
                            SendMessageW(hosts, CB_SHOWDROPDOWN, FALSE, 0);
                            PostMessageW(dialog, WM_CLOSE, 0, 0);
                          });
  SendMessageW(desktop.Program().DMThread()->Window(), WM_COMMAND, TDMThread::kMnuConfiguracoes, 0);
  const WorkerControl& control = desktop.Program().WorkerControl()->Model();
  return test::ServeUntil([&control] { return !control.WorkPending(); }, std::chrono::seconds(60));
}

}  // namespace
}  // namespace vigilato::win32_shell

int main(int argc, char** argv) {
  using namespace vigilato::win32_shell;
  if (argc != 5 || !test::ReadStationArguments(argc, argv)) {
    std::fprintf(stderr, "usage: win32-screenshots OUTDIR ALIAS HOST SERVICE_ADDRESS\n");
    return 2;
  }
  output_folder = std::filesystem::absolute(argv[1]);
  // Each picture's name is printed as it is written: if the program ends early, its output shows how far
  // it got (a pipe's buffer would be lost with it).
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  {
    test::Win32Station station(true, {"POSTO_CENTRO", "Posto_Norte"});
    SaveMessageDialogs();
    SaveConfigDialog(station);
    SaveMainWindowAndTray(station);
  }
  bool on_station = false;
  try {
    on_station = SaveViewsOnStation(test::StationUnderTest());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "win32-screenshots: the station: %s\n", error.what());
  }
  CoUninitialize();
  return on_station ? 0 : 1;
}
