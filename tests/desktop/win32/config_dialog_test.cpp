// The configuration dialog drawn by Windows, through its real controls: the alias list from the alias
// file, the pre-selections, the subgroup box following the kind of sending, "Dados inválidos!" on an
// incomplete confirmation, a failed connection after picking an alias reported with the host list kept,
// and cancelling through the cancel picture or the close box leaving the settings file untouched.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "config/alias_file.h"
#include "desktop/win32/config_dialog.h"
#include "desktop/win32/win32_text.h"
#include "desktop/win32/win32_window.h"
#include "win32_station.h"

namespace vigilato::win32_shell {
namespace {

using test::ChildRect;
using test::ClientSize;

using test::ComboItems;

int Selected(HWND list) { return static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0)); }

void Pick(TFrmConfig& dialog, int list_id, int index) { test::PickInCombo(dialog.Window(), list_id, index); }

class ConfigDialogTest : public ::testing::Test {
 protected:
  test::Win32Station station_{true, {"alfa", "Zeta", "beta"}};
  std::vector<std::string> hosts_set_;
  TFrmConfig MakeDialog() {
    return TFrmConfig(
        station_.DM(), station_.AliasFile(), [this](const std::string& host) { hosts_set_.push_back(host); },
        std::chrono::milliseconds(0));
  }
};

TEST_F(ConfigDialogTest, ShowsItsCaptionSizeLabelsAndLists) {
  TFrmConfig dialog(station_.DM(), station_.AliasFile(), {});
  EXPECT_EQ(WindowTextUtf8(dialog.Window()), "Configurações Primarias");
  EXPECT_EQ(ClientSize(dialog.Window()).cx, 333);
  EXPECT_EQ(ClientSize(dialog.Window()).cy, 548);
  EXPECT_EQ(WindowTextUtf8(dialog.ControlWindow(TFrmConfig::kLbl1)), "Aliase do Banco de Dados:");
  EXPECT_EQ(WindowTextUtf8(dialog.ControlWindow(TFrmConfig::kLblHost)),
            "Host para obtenção dos dados Abastix");
  EXPECT_EQ(WindowTextUtf8(dialog.ControlWindow(TFrmConfig::kLabel1)), "Tipo do Envio de Preços");
  EXPECT_EQ(WindowTextUtf8(dialog.ControlWindow(TFrmConfig::kLabel2)),
            "Filtrar SubGrupos(separar com ; \"ponto e virgula\")");
  std::vector<std::string> aliases;
  ListaAliases(aliases, station_.AliasFile());
  EXPECT_EQ(ComboItems(dialog.ControlWindow(TFrmConfig::kComboAlias)), aliases);
  EXPECT_EQ(aliases.size(), 4u);
  EXPECT_EQ(Selected(dialog.ControlWindow(TFrmConfig::kComboAlias)), CB_ERR);
  EXPECT_EQ(
      ComboItems(dialog.ControlWindow(TFrmConfig::kCBTiposEnvio)),
      (std::vector<std::string>{"Combustivel", "Item", "Combustivel e Item", "SubGrupos Selecionados"}));
  EXPECT_TRUE(ComboItems(dialog.ControlWindow(TFrmConfig::kComboHosts)).empty());
  const RECT memo = ChildRect(dialog.ControlWindow(TFrmConfig::kMemoSubGrupo));
  EXPECT_EQ(memo.right - memo.left, 305);
  EXPECT_EQ(memo.bottom - memo.top, 89);
  const RECT ok = ChildRect(dialog.ControlWindow(TFrmConfig::kImgOK));
  EXPECT_EQ(ok.right - ok.left, 105);
  EXPECT_EQ(ok.bottom - ok.top, 76);
  // The lists cannot be typed in.
  EXPECT_EQ(GetWindowLongPtrW(dialog.ControlWindow(TFrmConfig::kComboAlias), GWL_STYLE) & 0x3,
            CBS_DROPDOWNLIST);
}

// The subgroup box's edge surrounds its scroll bar too, rather than the text alone with the bar hanging
// outside it.
TEST_F(ConfigDialogTest, TheSubgroupBoxsEdgeSurroundsItsScrollBar) {
  TFrmConfig dialog(station_.DM(), station_.AliasFile(), {});
  HWND memo = dialog.ControlWindow(TFrmConfig::kMemoSubGrupo);
  RECT box{};
  GetWindowRect(memo, &box);
  SCROLLBARINFO bar{};
  bar.cbSize = sizeof(bar);
  ASSERT_TRUE(GetScrollBarInfo(memo, OBJID_VSCROLL, &bar));
  EXPECT_LT(bar.rcScrollBar.right, box.right);
  EXPECT_GT(bar.rcScrollBar.top, box.top);
  EXPECT_LT(bar.rcScrollBar.bottom, box.bottom);
}

TEST_F(ConfigDialogTest, PreSelectsTheStoredKindAndSubgroupsAndNoAliasForSmallLetters) {
  TFrmConfig dialog = MakeDialog();
  // Small letters in the stored alias select nothing; the empty alias then fails to connect with the
  // two messages of an alias missing from the file, and the dialog still opens.
  dialog.Load({.AliasOrv = "vigilato_w15",
               .HostClone = "CAIXA1",
               .TipoEnvio = "SubGrupos Selecionados",
               .SubGrupos = "GASOLINA;DIESEL"});
  EXPECT_EQ(Selected(dialog.ControlWindow(TFrmConfig::kComboAlias)), CB_ERR);
  EXPECT_EQ(station_.Notifier().Errors().size(), 1u);
  EXPECT_EQ(station_.Notifier().Warnings().size(), 1u);
  EXPECT_TRUE(ComboItems(dialog.ControlWindow(TFrmConfig::kComboHosts)).empty());
  EXPECT_EQ(Selected(dialog.ControlWindow(TFrmConfig::kCBTiposEnvio)), 3);
  EXPECT_EQ(WindowTextUtf8(dialog.ControlWindow(TFrmConfig::kMemoSubGrupo)), "GASOLINA;DIESEL");
  EXPECT_TRUE(IsWindowEnabled(dialog.ControlWindow(TFrmConfig::kMemoSubGrupo)));
}

TEST_F(ConfigDialogTest, AKindDifferingInLetterCaseSelectsNothingAndTheBoxStaysEnabledUntilAPick) {
  TFrmConfig dialog = MakeDialog();
  dialog.Load(SettingsValues{.AliasOrv = "x", .HostClone = "", .TipoEnvio = "combustivel", .SubGrupos = ""});
  EXPECT_EQ(Selected(dialog.ControlWindow(TFrmConfig::kCBTiposEnvio)), CB_ERR);
  EXPECT_TRUE(IsWindowEnabled(dialog.ControlWindow(TFrmConfig::kMemoSubGrupo)));
  Pick(dialog, TFrmConfig::kCBTiposEnvio, 1);
  EXPECT_FALSE(IsWindowEnabled(dialog.ControlWindow(TFrmConfig::kMemoSubGrupo)));
  Pick(dialog, TFrmConfig::kCBTiposEnvio, 3);
  EXPECT_TRUE(IsWindowEnabled(dialog.ControlWindow(TFrmConfig::kMemoSubGrupo)));
  EXPECT_EQ(dialog.Form().Chosen().TipoEnvio, "SubGrupos Selecionados");
  // Typing in the box reaches the form.
  for (const wchar_t typed : std::wstring(L"BEBIDAS"))
    SendMessageW(dialog.ControlWindow(TFrmConfig::kMemoSubGrupo), WM_CHAR, typed, 0);
  EXPECT_EQ(dialog.Form().SubGrupos(), "BEBIDAS");
}

TEST_F(ConfigDialogTest, ConfirmingWithoutAHostSaysDadosInvalidosAndStaysOpen) {
  TFrmConfig dialog = MakeDialog();
  dialog.Load(SettingsValues{.AliasOrv = "x", .HostClone = "", .TipoEnvio = "", .SubGrupos = ""});
  std::string said;
  HWND window = dialog.Window();
  test::WhenWindowAppears(
      [window] { return window; },
      [&](HWND) { SendMessageW(dialog.ControlWindow(TFrmConfig::kImgOK), BM_CLICK, 0, 0); });
  test::WhenWindowAppears([] { return test::VisibleThreadWindow(L"#32770"); },
                          [&](HWND box) {
                            said = test::MessageBoxText(box);
                            SendMessageW(box, WM_COMMAND, IDOK, 0);
                            // Still open after the message: only the close box ends it now.
                            test::WhenWindowAppears([window] { return window; },
                                                    [](HWND shown) { PostMessageW(shown, WM_CLOSE, 0, 0); });
                          });
  EXPECT_FALSE(dialog.ShowModal());
  EXPECT_EQ(said, "Dados inválidos!");
}

TEST_F(ConfigDialogTest, PickingAnAliasThatCannotConnectReportsItAndKeepsTheHostList) {
  TFrmConfig dialog = MakeDialog();
  dialog.Load(SettingsValues{.AliasOrv = "x", .HostClone = "", .TipoEnvio = "", .SubGrupos = ""});
  std::string said;
  test::WhenWindowAppears([] { return test::VisibleThreadWindow(L"#32770"); },
                          [&](HWND box) {
                            said = test::MessageBoxText(box);
                            SendMessageW(box, WM_COMMAND, IDOK, 0);
                          });
  Pick(dialog, TFrmConfig::kComboAlias, 0);
  EXPECT_NE(said.find("Firebird"), std::string::npos) << said;
  EXPECT_FALSE(station_.DM().Connected());
  EXPECT_TRUE(IsWindow(dialog.Window()));
  EXPECT_TRUE(ComboItems(dialog.ControlWindow(TFrmConfig::kComboHosts)).empty());
}

TEST_F(ConfigDialogTest, CancellingLeavesTheSettingsFileUntouched) {
  testing::WriteFileBytes(station_.SettingsFile(), "[Geral]\r\nAlias=vigilato_w15\r\nTipoEnvio=Item\r\n");
  station_.Settings().LoadParams();
  const std::string stored = testing::ReadFileBytes(station_.SettingsFile());
  for (const bool through_picture : {true, false}) {
    test::WhenWindowAppears([] { return test::VisibleThreadWindow(TFrmConfig::kWindowClass); },
                            [through_picture](HWND dialog) {
                              // A pick first, so that there is something a save would write.
                              test::PickInCombo(dialog, TFrmConfig::kCBTiposEnvio, 0);
                              if (through_picture) {
                                SendMessageW(GetDlgItem(dialog, TFrmConfig::kImgCancel), BM_CLICK, 0, 0);
                              } else {
                                PostMessageW(dialog, WM_CLOSE, 0, 0);
                              }
                            });
    EXPECT_FALSE(EditParams(station_.Settings(), station_.DM(), {}, station_.AliasFile()));
    EXPECT_EQ(testing::ReadFileBytes(station_.SettingsFile()), stored);
    EXPECT_EQ(station_.Settings().Values().TipoEnvio, "Item");
  }
}

// With no main window yet (a first start) the dialog has no owner and opens centred on the screen, as
// the system places a dialog; not in a corner.
TEST_F(ConfigDialogTest, WithoutAMainWindowItOpensCentredOnTheScreen) {
  TFrmConfig dialog = MakeDialog();
  EXPECT_EQ(GetWindow(dialog.Window(), GW_OWNER), nullptr);
  RECT at{};
  GetWindowRect(dialog.Window(), &at);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(dialog.Window(), MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  EXPECT_LE(std::abs((at.left + at.right) - (work.left + work.right)), 2);
  EXPECT_LE(std::abs((at.top + at.bottom) - (work.top + work.bottom)), 2);
}

// The keyboard: the dialog opens with the focus on the alias list, Tab goes on to the host list, and Esc
// cancels.
TEST_F(ConfigDialogTest, TheKeysStartAtTheAliasListAndTabGoesOnToTheHostList) {
  TFrmConfig dialog = MakeDialog();
  HWND focus_at_start = nullptr;
  HWND focus_after_tab = nullptr;
  test::WhenWindowAppears([&dialog] { return dialog.Window(); },
                          [&](HWND window) {
                            focus_at_start = GetFocus();
                            PostMessageW(focus_at_start, WM_KEYDOWN, VK_TAB, 1);
                            test::WhenWindowAppears([window] { return window; },
                                                    [&](HWND) {
                                                      focus_after_tab = GetFocus();
                                                      PostMessageW(focus_after_tab, WM_KEYDOWN, VK_ESCAPE, 1);
                                                    });
                          });
  EXPECT_FALSE(dialog.ShowModal());
  EXPECT_EQ(focus_at_start, dialog.ControlWindow(TFrmConfig::kComboAlias));
  EXPECT_EQ(focus_after_tab, dialog.ControlWindow(TFrmConfig::kComboHosts));
}

}  // namespace
}  // namespace vigilato::win32_shell
