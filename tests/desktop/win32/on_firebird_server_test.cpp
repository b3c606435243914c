// The Windows views over a station database on a Firebird server, through the Firebird client the program
// ships: the desktop program started as at log-on shows the station connected and the request the service
// accepted; the configuration dialog lists the station's hosts as the database names them, pre-selects
// the stored one and saves the one picked.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/worker_control.h"
#include "config/alias_file.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "desktop/win32/config_dialog.h"
#include "desktop/win32/main_window.h"
#include "desktop/win32/tray_module.h"
#include "desktop/win32/win32_text.h"
#include "desktop/win32/win32_worker_control.h"
#include "desktop_on_station.h"
#include "support/recording_notifier.h"
#include "win32_station.h"

namespace vigilato::win32_shell {
namespace {

using test::DesktopOnStation;
using test::StationUnderTest;

std::string RowsText(const TFrmPrincipal& window) {
  std::string text;
  for (const StatusAreaLine& line : window.StatusRows()) text += line.caption + " " + line.value + "\n";
  return text;
}

std::vector<std::string> Sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST(DesktopOnServer, TheMainWindowShowsTheStationConnectedAndTheRequestTheServiceAccepted) {
  test::MarkStationUnsent(StationUnderTest().alias);
  DesktopOnStation desktop(StationUnderTest());
  ASSERT_TRUE(desktop.Start()) << ::testing::PrintToString(desktop.Notifier().Errors());
  const bool published = desktop.WaitForPublication();
  TFrmPrincipal& window = *desktop.Program().FrmPrincipal();
  ASSERT_TRUE(published) << RowsText(window);

  EXPECT_EQ(WindowTextUtf8(window.ControlWindow(TFrmPrincipal::kLbStatus)), "Banco de dados Conectado");
  EXPECT_EQ(WindowTextUtf8(window.ControlWindow(TFrmPrincipal::kLbDatabaseHost)),
            "Alis: " + StationUnderTest().alias + " HostClone: " + StationUnderTest().host);
  EXPECT_EQ(WindowTextUtf8(window.ControlWindow(TFrmPrincipal::kBtnIniciarParar)), "Parar");
  EXPECT_THAT(desktop.StatusValue("Último envio aceito:"),
              ::testing::MatchesRegex("\\d\\d/\\d\\d/\\d\\d\\d\\d \\d\\d:\\d\\d:\\d\\d, \\d+ produtos?"));
  EXPECT_EQ(desktop.StatusValue("Serviço:"), "outro aplicativo (" + StationUnderTest().service_address + ")");
  EXPECT_EQ(desktop.StatusValue("Último erro:"), "nenhum") << RowsText(window);
  EXPECT_TRUE(desktop.Notifier().Errors().empty()) << ::testing::PrintToString(desktop.Notifier().Errors());
}

// Opened from the tray while the worker runs, as the operator opens it.
TEST(DesktopOnServer, TheConfigurationDialogListsTheStationsHostsAndSavesThePickedOne) {
  const std::string accented_host = "GERÊNCIA";
  test::AddStationHosts(StationUnderTest().alias, {"CAIXA02", accented_host});
  DesktopOnStation desktop(StationUnderTest());
  ASSERT_TRUE(desktop.Start()) << ::testing::PrintToString(desktop.Notifier().Errors());

  std::vector<std::string> listed;
  std::string preselected;
  test::WhenWindowAppears([] { return test::VisibleThreadWindow(TFrmConfig::kWindowClass); },
                          [&](HWND dialog) {
                            HWND hosts = GetDlgItem(dialog, TFrmConfig::kComboHosts);
                            listed = test::ComboItems(hosts);
                            preselected = WindowTextUtf8(hosts);
                            const auto at = std::find(listed.begin(), listed.end(), accented_host);
                            if (at != listed.end())
                              test::PickInCombo(dialog, TFrmConfig::kComboHosts,
                                                static_cast<int>(at - listed.begin()));
                            SendMessageW(GetDlgItem(dialog, TFrmConfig::kImgOK), BM_CLICK, 0, 0);
                          });
  // The dialog opens once the worker waits at its gate, and the worker goes on after it.
  SendMessageW(desktop.Program().DMThread()->Window(), WM_COMMAND, TDMThread::kMnuConfiguracoes, 0);
  const WorkerControl& control = desktop.Program().WorkerControl()->Model();
  EXPECT_TRUE(test::ServeUntil([&control] { return !control.WorkPending(); }, std::chrono::seconds(60)));

  EXPECT_EQ(Sorted(listed), (std::vector<std::string>{"CAIXA01", "CAIXA02", accented_host}));
  EXPECT_EQ(preselected, StationUnderTest().host);
  EXPECT_EQ(desktop.Program().Settings()->Values().HostClone, accented_host);
  TSettings saved(desktop.SettingsFile());
  saved.LoadParams();
  EXPECT_EQ(saved.Values().HostClone, accented_host);
  EXPECT_TRUE(desktop.Notifier().Errors().empty()) << ::testing::PrintToString(desktop.Notifier().Errors());
}

// A closed database is connected when the dialog loads the stored alias, to list the hosts.
TEST(DesktopOnServer, LoadingTheStoredAliasConnectsTheClosedDatabaseAndPreSelectsTheStoredHost) {
  const testing::RecordingNotifier notifier;
  TDM dm(DefaultAliasFilePath());
  TFrmConfig dialog(dm, DefaultAliasFilePath(), {}, std::chrono::milliseconds(0));
  dialog.Load({.AliasOrv = StationUnderTest().alias,
               .HostClone = StationUnderTest().host,
               .TipoEnvio = "Combustivel",
               .SubGrupos = ""});
  EXPECT_TRUE(dm.Connected());
  HWND hosts = dialog.ControlWindow(TFrmConfig::kComboHosts);
  const std::vector<std::string> listed = test::ComboItems(hosts);
  EXPECT_NE(std::find(listed.begin(), listed.end(), StationUnderTest().host), listed.end());
  EXPECT_EQ(WindowTextUtf8(hosts), StationUnderTest().host);
  EXPECT_EQ(WindowTextUtf8(dialog.ControlWindow(TFrmConfig::kComboAlias)), StationUnderTest().alias);
  EXPECT_TRUE(notifier.Errors().empty()) << ::testing::PrintToString(notifier.Errors());
}

}  // namespace
}  // namespace vigilato::win32_shell
