// The configuration dialog drawn by Windows, through its real controls: the alias list from the alias
// file, the pre-selections, the subgroup box following the kind of sending, "Dados inválidos!" on an
// incomplete confirmation, a failed connection after picking an alias reported with the host list kept,
// and cancelling through the cancel picture or the close box leaving the settings file untouched.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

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

// Confirming through the OK picture or with Enter (the focus on the alias list) without a host: "Dados
// inválidos!", and the dialog stays open.
TEST_F(ConfigDialogTest, ConfirmingWithoutAHostSaysDadosInvalidosAndStaysOpen) {
  const std::function<void(TFrmConfig&)> confirmations[] = {
      [](TFrmConfig& dialog) { SendMessageW(dialog.ControlWindow(TFrmConfig::kImgOK), BM_CLICK, 0, 0); },
      [](TFrmConfig&) { PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1); },
  };
  for (const auto& confirm : confirmations) {
    TFrmConfig dialog = MakeDialog();
    dialog.Load(SettingsValues{.AliasOrv = "x", .HostClone = "", .TipoEnvio = "", .SubGrupos = ""});
    // Shared with the watches, which may outlive this loop's turn when no message comes.
    const auto said = std::make_shared<std::string>();
    const auto box_seen = std::make_shared<bool>(false);
    HWND window = dialog.Window();
    test::WhenWindowAppears([window] { return window; },
                            [&confirm, &dialog, window, box_seen](HWND) {
                              const auto asked = std::chrono::steady_clock::now();
                              confirm(dialog);
                              // Enabled again once the message has gone: only the close box ends it now.
                              // A key is handled when the loop comes to it, so the dialog is still enabled
                              // before the message comes; without a message it is closed after a while.
                              test::WhenWindowAppears(
                                  [window, box_seen, asked] {
                                    const bool waited = *box_seen || std::chrono::steady_clock::now() >
                                                                         asked + std::chrono::seconds(10);
                                    return IsWindow(window) && IsWindowEnabled(window) && waited ? window
                                                                                                 : nullptr;
                                  },
                                  [](HWND shown) { PostMessageW(shown, WM_CLOSE, 0, 0); });
                            });
    test::WhenWindowAppears([] { return test::VisibleThreadWindow(L"#32770"); },
                            [said, box_seen](HWND box) {
                              *said = test::MessageBoxText(box);
                              SendMessageW(box, WM_COMMAND, IDOK, 0);
                              *box_seen = true;
                            });
    EXPECT_FALSE(dialog.ShowModal());
    EXPECT_EQ(*said, "Dados inválidos!");
  }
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

// What the keyboard navigation asks of the dialog itself (WM_NEXTDLGCTL): the next control in tab
// order, the previous one, or the one it names.
TEST_F(ConfigDialogTest, ItMovesTheFocusAsTheKeyboardNavigationAsks) {
  TFrmConfig dialog = MakeDialog();
  HWND window = dialog.Window();
  ShowWindow(window, SW_SHOW);
  SetFocus(dialog.ControlWindow(TFrmConfig::kComboAlias));
  SendMessageW(window, WM_NEXTDLGCTL, 0, FALSE);
  EXPECT_EQ(GetFocus(), dialog.ControlWindow(TFrmConfig::kComboHosts));
  SendMessageW(window, WM_NEXTDLGCTL, 1, FALSE);
  EXPECT_EQ(GetFocus(), dialog.ControlWindow(TFrmConfig::kComboAlias));
  SendMessageW(window, WM_NEXTDLGCTL,
               reinterpret_cast<WPARAM>(dialog.ControlWindow(TFrmConfig::kMemoSubGrupo)), TRUE);
  EXPECT_EQ(GetFocus(), dialog.ControlWindow(TFrmConfig::kMemoSubGrupo));
  ShowWindow(window, SW_HIDE);
}

// A scaling change, or a move to a monitor of another scale (WM_DPICHANGED): the fonts are made anew,
// the dialog goes where the system suggests and keeps its designed size and places at the new
// resolution.
TEST_F(ConfigDialogTest, AScalingChangeLaysItOutAgainAtTheNewResolution) {
  TFrmConfig dialog = MakeDialog();
  HWND window = dialog.Window();
  const int dpi = WindowDpi(window) * 3 / 2;
  const RECT suggested = test::SendScalingChange(window, dpi);

  for (const int id : {TFrmConfig::kComboAlias, TFrmConfig::kLbl1, TFrmConfig::kMemoSubGrupo}) {
    LOGFONTW font{};
    const auto used = reinterpret_cast<HFONT>(SendMessageW(dialog.ControlWindow(id), WM_GETFONT, 0, 0));
    ASSERT_NE(GetObjectW(used, sizeof(font), &font), 0) << id;
    EXPECT_EQ(font.lfHeight, -MulDiv(8, dpi, 72)) << id;
  }
  RECT after{};
  GetWindowRect(window, &after);
  EXPECT_EQ(after.left, suggested.left);
  EXPECT_EQ(after.top, suggested.top);
  // Its width only: Wine draws the caption at the session's resolution but sizes it for the one asked,
  // so the height is Windows' to show.
  EXPECT_EQ(ClientSize(window).cx, 333);
  const RECT memo = ChildRect(dialog.ControlWindow(TFrmConfig::kMemoSubGrupo));
  EXPECT_EQ(memo.left, 14);
  EXPECT_EQ(memo.top, 336);
  EXPECT_EQ(memo.right - memo.left, 305);
  EXPECT_EQ(memo.bottom - memo.top, 89);
  const RECT ok = ChildRect(dialog.ControlWindow(TFrmConfig::kImgOK));
  EXPECT_EQ(ok.right - ok.left, 105);
  EXPECT_EQ(ok.bottom - ok.top, 76);
}

}  // namespace
}  // namespace vigilato::win32_shell
