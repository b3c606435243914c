// The main window drawn by Windows: shown disconnected it says so in red with the alias and host line in
// grey; the Start/Stop button follows the worker's real state and the settings button is enabled only
// while the worker is paused; closing only hides it; the status area draws the model's lines with their
// hover texts and opens the log folder.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include "app/status_area.h"
#include "app/worker_control.h"
#include "desktop/win32/main_window.h"
#include "desktop/win32/win32_window.h"
#include "log/daily_log.h"
#include "win32_station.h"

namespace vigilato::win32_shell {
namespace {

using test::ChildRect;
using test::ClientSize;

class MainWindowTest : public ::testing::Test {
 protected:
  void MakeWindow() {
    window_ = std::make_unique<TFrmPrincipal>(
        station_->Control(), station_->DM(), station_->Settings(), [this] { return status_; },
        [this](const std::filesystem::path& folder) { opened_.push_back(folder); });
  }
  std::string Text(int id) const { return WindowTextUtf8(window_->ControlWindow(id)); }
  bool Enabled(int id) const { return IsWindowEnabled(window_->ControlWindow(id)) != FALSE; }

  std::unique_ptr<test::Win32Station> station_ = std::make_unique<test::Win32Station>();
  WorkerStatusSnapshot status_;
  std::vector<std::filesystem::path> opened_;
  std::unique_ptr<TFrmPrincipal> window_;
};

TEST_F(MainWindowTest, ShownDisconnectedItSaysSoWithTheWorkerPaused) {
  MakeWindow();
  EXPECT_FALSE(window_->Visible());
  window_->Show();
  ASSERT_TRUE(window_->Visible());
  EXPECT_EQ(WindowTextUtf8(window_->Window()), "Monitorador de troca de preços");
  EXPECT_EQ(ClientSize(window_->Window()).cx, 447);
  EXPECT_GE(ClientSize(window_->Window()).cy, 201);
  EXPECT_EQ(Text(TFrmPrincipal::kLbStatus), "Banco de dados Disconectado");
  EXPECT_EQ(window_->StatusColour(), kRed);
  EXPECT_EQ(Text(TFrmPrincipal::kLbDatabaseHost), "Alis: VIGILATO_W15 HostClone: CAIXA1");
  EXPECT_EQ(window_->DatabaseHostColour(), kGrey);
  EXPECT_EQ(Text(TFrmPrincipal::kBtnIniciarParar), "Iniciar");
  EXPECT_EQ(Text(TFrmPrincipal::kBtnConfig), "Configurações");
  EXPECT_TRUE(Enabled(TFrmPrincipal::kBtnConfig));
  EXPECT_TRUE(Enabled(TFrmPrincipal::kBtnIniciarParar));

  const RECT config = ChildRect(window_->ControlWindow(TFrmPrincipal::kBtnConfig));
  EXPECT_EQ(config.left, 337);
  EXPECT_EQ(config.top, 4);
  EXPECT_EQ(config.right - config.left, 105);
  EXPECT_EQ(config.bottom - config.top, 33);
  const RECT start_stop = ChildRect(window_->ControlWindow(TFrmPrincipal::kBtnIniciarParar));
  EXPECT_EQ(start_stop.left, 336);
  EXPECT_EQ(start_stop.top, 54);
  EXPECT_EQ(start_stop.right - start_stop.left, 105);
  EXPECT_EQ(start_stop.bottom - start_stop.top, 32);
  EXPECT_EQ(ChildRect(window_->ControlWindow(TFrmPrincipal::kLbStatus)).left, 7);
  EXPECT_EQ(ChildRect(window_->ControlWindow(TFrmPrincipal::kLbStatus)).top, 8);
  EXPECT_EQ(ChildRect(window_->ControlWindow(TFrmPrincipal::kLbDatabaseHost)).top, 40);
}

TEST_F(MainWindowTest, StartAndStopFollowTheWorkersRealState) {
  MakeWindow();
  window_->Show();
  station_->Worker().SetActive(true);
  SendMessageW(window_->ControlWindow(TFrmPrincipal::kBtnIniciarParar), BM_CLICK, 0, 0);
  EXPECT_EQ(Text(TFrmPrincipal::kBtnIniciarParar), "Parar");
  EXPECT_FALSE(Enabled(TFrmPrincipal::kBtnConfig));
  // Only the worker's thread leaves the gate: the click asked it to.
  EXPECT_TRUE(test::ServeUntil([this] { return !station_->Worker().IsPaused(); }));

  SendMessageW(window_->ControlWindow(TFrmPrincipal::kBtnIniciarParar), BM_CLICK, 0, 0);
  // "Iniciar" and the settings button come back once the worker has really stopped at its gate.
  ASSERT_TRUE(test::ServeUntil([this] { return Text(TFrmPrincipal::kBtnIniciarParar) == "Iniciar"; }));
  EXPECT_TRUE(station_->Worker().IsPaused() || station_->Worker().Finished());
  EXPECT_TRUE(Enabled(TFrmPrincipal::kBtnConfig));
  EXPECT_TRUE(Enabled(TFrmPrincipal::kBtnIniciarParar));
}

TEST_F(MainWindowTest, ClosingOnlyHidesAndShowingAgainRefreshes) {
  MakeWindow();
  window_->Show();
  SendMessageW(window_->Window(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(window_->Visible());
  EXPECT_TRUE(IsWindow(window_->Window()));
  // The session's end is never held up by the window.
  EXPECT_EQ(SendMessageW(window_->Window(), WM_QUERYENDSESSION, 0, 0), TRUE);

  testing::WriteFileBytes(station_->SettingsFile(), "[Geral]\r\nAlias=OUTRO\r\nHostClone=CAIXA2\r\n");
  station_->Settings().LoadParams();
  window_->Show();
  EXPECT_TRUE(window_->Visible());
  EXPECT_EQ(Text(TFrmPrincipal::kLbDatabaseHost), "Alis: OUTRO HostClone: CAIXA2");
  // Shown again while visible: refreshed all the same.
  testing::WriteFileBytes(station_->SettingsFile(), "[Geral]\r\nAlias=\r\nHostClone=\r\n");
  station_->Settings().LoadParams();
  window_->Show();
  EXPECT_EQ(Text(TFrmPrincipal::kLbDatabaseHost), "Alis:  HostClone: ");
}

TEST_F(MainWindowTest, TheStatusAreaDrawsTheModelsLinesWithTheirHoverTexts) {
  status_.last_error = std::string(150, 'x') + " fim";
  status_.last_error_time = std::chrono::system_clock::now();
  status_.consecutive_failed_cycles = 2;
  status_.next_attempt = std::chrono::system_clock::now() + std::chrono::seconds(4);
  MakeWindow();
  window_->Show();
  const StatusAreaContent expected =
      DescribeStatusArea(station_->Control().CurrentState(), status_, DailyLogFolder());
  ASSERT_FALSE(expected.lines.empty());
  const std::vector<StatusAreaLine> drawn = window_->StatusRows();
  ASSERT_EQ(drawn.size(), expected.lines.size());
  bool some_hover = false;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].caption, expected.lines[i].caption);
    EXPECT_EQ(drawn[i].value, expected.lines[i].value);
    if (!expected.lines[i].hover.empty()) {
      EXPECT_EQ(drawn[i].hover, expected.lines[i].hover);
    }
    some_hover = some_hover || !drawn[i].hover.empty();
  }
  EXPECT_TRUE(some_hover) << "the long error has its whole text on hover";
  // Every row and the folder button lie inside the window, below its own controls.
  const SIZE client = ClientSize(window_->Window());
  const RECT last = ChildRect(
      window_->ControlWindow(TFrmPrincipal::kFirstStatusRow + 2 * static_cast<int>(drawn.size() - 1)));
  EXPECT_GE(ChildRect(window_->ControlWindow(TFrmPrincipal::kFirstStatusRow)).top, 86);
  EXPECT_LE(last.bottom, client.cy);
  const RECT button = ChildRect(window_->ControlWindow(TFrmPrincipal::kBtnAbrirPasta));
  EXPECT_GE(button.top, last.bottom);
  EXPECT_LE(button.bottom, client.cy);
  EXPECT_EQ(Text(TFrmPrincipal::kBtnAbrirPasta), "Abrir pasta");

  SendMessageW(window_->ControlWindow(TFrmPrincipal::kBtnAbrirPasta), BM_CLICK, 0, 0);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], DailyLogFolder());
}

TEST_F(MainWindowTest, TheStatusAreaFollowsTheWorkerWhileShown) {
  MakeWindow();
  window_->Show();
  const std::vector<StatusAreaLine> before = window_->StatusRows();
  status_.last_error = "Erro MonitorarPrecos: algo novo";
  status_.last_error_time = std::chrono::system_clock::now();
  status_.consecutive_failed_cycles = 1;
  // The window reads the status again on its own, once a second.
  EXPECT_TRUE(test::ServeUntil([&] { return window_->StatusRows() != before; }, std::chrono::seconds(5)));
}

// The database was down at start-up and the worker has connected since: the shown window says so
// within a second, as the tray does.
TEST_F(MainWindowTest, TheConnectionLineFollowsTheWorkerWhileShown) {
  MakeWindow();
  station_->Control().Model().Resume();
  status_.connected = false;
  window_->Show();
  EXPECT_EQ(Text(TFrmPrincipal::kLbStatus), "Banco de dados Disconectado");
  status_.connected = true;
  EXPECT_TRUE(test::ServeUntil([&] { return Text(TFrmPrincipal::kLbStatus) == "Banco de dados Conectado"; },
                               std::chrono::seconds(5)));
  EXPECT_EQ(window_->StatusColour(), kBlue);
  EXPECT_EQ(window_->DatabaseHostColour(), kBlack);
}

// A value the model keeps whole but the font draws wider than its place ends in an ellipsis on screen:
// its whole text is on hover.
TEST_F(MainWindowTest, AValueTheScreenCutsHasItsWholeTextOnHover) {
  status_.last_error = std::string(45, 'W');
  status_.last_error_time = std::chrono::system_clock::now();
  MakeWindow();
  window_->Show();
  bool found = false;
  for (const StatusAreaLine& row : window_->StatusRows()) {
    if (row.caption != "Último erro:") continue;
    found = true;
    EXPECT_EQ(row.value.find('\xe2'), std::string::npos) << "the model did not cut it";
    EXPECT_EQ(row.hover, row.value);
  }
  EXPECT_TRUE(found);
  // Values that show whole have no hover text.
  for (const StatusAreaLine& row : window_->StatusRows()) {
    if (row.caption == "Monitoramento:" || row.caption == "Versão:") {
      EXPECT_EQ(row.hover, "") << row.caption;
    }
  }
}

// Every caption and value of the status area is drawn whole: the accent over a capital ("Última
// verificação:", "Último erro:") stays inside its row instead of being cut at the row's top edge.
TEST_F(MainWindowTest, TheStatusRowsDrawTheirAccentsWhole) {
  status_.last_error = "Ânimo: Último erro";
  status_.last_error_time = std::chrono::system_clock::now();
  MakeWindow();
  window_->Show();
  const std::size_t rows = window_->StatusRows().size();
  ASSERT_GT(rows, 1u);
  for (int id = TFrmPrincipal::kFirstStatusRow;
       id < TFrmPrincipal::kFirstStatusRow + 2 * static_cast<int>(rows); ++id) {
    HWND control = window_->ControlWindow(id);
    EXPECT_FALSE(test::DrawsOnItsTopRow(control)) << WindowTextUtf8(control);
  }
}

// The keyboard as in a dialog: the window opens with the focus on its first button that takes it, and
// Tab goes on in the window's order (settings, Start/Stop, the log folder's button) through the
// thread's own loop.
TEST_F(MainWindowTest, TheKeysStartAtTheFirstButtonAndTabGoesThroughTheButtonsInOrder) {
  MakeWindow();
  window_->Show();
  EXPECT_EQ(GetFocus(), window_->ControlWindow(TFrmPrincipal::kBtnConfig));
  const auto tab_to = [](HWND expected) {
    HWND focus = GetFocus();
    PostMessageW(focus, WM_KEYDOWN, VK_TAB, 1);
    PostMessageW(focus, WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC0000001));
    return test::ServeUntil([expected] { return GetFocus() == expected; }, std::chrono::seconds(5));
  };
  EXPECT_TRUE(tab_to(window_->ControlWindow(TFrmPrincipal::kBtnIniciarParar)));
  EXPECT_TRUE(tab_to(window_->ControlWindow(TFrmPrincipal::kBtnAbrirPasta)));
  EXPECT_TRUE(tab_to(window_->ControlWindow(TFrmPrincipal::kBtnConfig)));
  // What the keyboard navigation asks of the window itself (WM_NEXTDLGCTL): the next control in tab
  // order, the previous one, or the one it names.
  HWND window = window_->Window();
  SendMessageW(window, WM_NEXTDLGCTL, 0, FALSE);
  EXPECT_EQ(GetFocus(), window_->ControlWindow(TFrmPrincipal::kBtnIniciarParar));
  SendMessageW(window, WM_NEXTDLGCTL, 1, FALSE);
  EXPECT_EQ(GetFocus(), window_->ControlWindow(TFrmPrincipal::kBtnConfig));
  SendMessageW(window, WM_NEXTDLGCTL,
               reinterpret_cast<WPARAM>(window_->ControlWindow(TFrmPrincipal::kBtnAbrirPasta)), TRUE);
  EXPECT_EQ(GetFocus(), window_->ControlWindow(TFrmPrincipal::kBtnAbrirPasta));

  // While the worker runs the settings button is disabled: the keys start at Start/Stop.
  station_->Control().Model().Resume();
  window_->Show();
  EXPECT_EQ(GetFocus(), window_->ControlWindow(TFrmPrincipal::kBtnIniciarParar));
}

// A key as the user presses it on the focused control, through the thread's own loop (and so through
// the window's keyboard navigation).
void PressKey(WPARAM key) {
  HWND focus = GetFocus();
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
  test::ServeUntil([] { return false; }, std::chrono::milliseconds(200));
}

// The keyboard navigation turns Enter into IDOK and Esc into IDCANCEL: Enter presses the focused button
// and no other (never "Configurações", which pauses the worker to open the dialog, and never a disabled
// one), Esc hides the window as closing it does.
TEST_F(MainWindowTest, EnterPressesOnlyTheFocusedButtonAndEscHidesTheWindow) {
  MakeWindow();
  WorkerControl& control = station_->Control().Model();
  control.Resume();
  window_->Show();
  ASSERT_EQ(GetFocus(), window_->ControlWindow(TFrmPrincipal::kBtnIniciarParar));
  ASSERT_FALSE(Enabled(TFrmPrincipal::kBtnConfig));

  // The disabled settings button's command, as another program could send it: nothing happens.
  SendMessageW(window_->Window(), WM_COMMAND, MAKEWPARAM(TFrmPrincipal::kBtnConfig, BN_CLICKED),
               reinterpret_cast<LPARAM>(window_->ControlWindow(TFrmPrincipal::kBtnConfig)));
  EXPECT_FALSE(control.WorkPending());
  EXPECT_EQ(control.CurrentState(), WorkerControl::State::Running);

  // Enter on "Parar" stops the worker, and that is all: no settings command waits for the gate.
  PressKey(VK_RETURN);
  EXPECT_FALSE(control.WorkPending()) << "Enter opened the settings";
  EXPECT_TRUE(test::ServeUntil([&] { return control.CurrentState() == WorkerControl::State::Paused; }));
  test::ServeUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(control.CurrentState(), WorkerControl::State::Paused) << "the worker ran on";
  EXPECT_EQ(Text(TFrmPrincipal::kBtnIniciarParar), "Iniciar");

  // Enter on the log folder's button opens the folder.
  SetFocus(window_->ControlWindow(TFrmPrincipal::kBtnAbrirPasta));
  PressKey(VK_RETURN);
  EXPECT_EQ(opened_.size(), 1u);
  EXPECT_EQ(control.CurrentState(), WorkerControl::State::Paused);

  PressKey(VK_ESCAPE);
  EXPECT_FALSE(window_->Visible());
  EXPECT_TRUE(IsWindow(window_->Window()));
}

// The focus stays on a control: after another window had the activation (Alt+Tab) it is back where it
// was, and when its button is disabled ("Pausando...") it moves to one that takes the keys, so Tab goes
// on working without a click.
TEST_F(MainWindowTest, TheFocusStaysOnAControlAcrossActivationAndWhenItsButtonIsDisabled) {
  MakeWindow();
  window_->Show();
  HWND start_stop = window_->ControlWindow(TFrmPrincipal::kBtnIniciarParar);
  SetFocus(start_stop);

  HWND other = CreateWindowExW(0, L"STATIC", L"outra", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetActiveWindow(other);
  EXPECT_NE(GetActiveWindow(), window_->Window());
  SetActiveWindow(window_->Window());
  EXPECT_EQ(GetFocus(), start_stop) << "the activation left the focus on the frame";
  DestroyWindow(other);

  // Running, then stopped from the keyboard: the button is disabled while the worker finishes its step.
  station_->Control().Model().Resume();
  ASSERT_TRUE(test::ServeUntil([&] { return Text(TFrmPrincipal::kBtnIniciarParar) == "Parar"; }));
  SetFocus(start_stop);
  SendMessageW(start_stop, BM_CLICK, 0, 0);
  HWND focus = GetFocus();
  ASSERT_NE(focus, nullptr) << "the focus went with the disabled button";
  EXPECT_TRUE(IsChild(window_->Window(), focus));
  EXPECT_TRUE(IsWindowEnabled(focus));
  PressKey(VK_TAB);
  EXPECT_NE(GetFocus(), nullptr);
  EXPECT_TRUE(IsChild(window_->Window(), GetFocus()));
}

// A scaling change, or a move to a monitor of another scale (WM_DPICHANGED): the fonts are made anew,
// every control is laid out again at the new resolution, the window takes the rectangle the system
// suggests, and the status rows, re-placed every second, stay clear of each other.
TEST_F(MainWindowTest, AScalingChangeLaysTheWindowOutAgainAtTheNewResolution) {
  status_.last_error = "Erro MonitorarPrecos: algo";
  status_.last_error_time = std::chrono::system_clock::now();
  MakeWindow();
  window_->Show();
  HWND window = window_->Window();
  const int dpi = WindowDpi(window) * 3 / 2;
  const RECT suggested = test::SendScalingChange(window, dpi);
  // Served for more than a second, so the rows' own refresh has run at the new resolution too.
  test::ServeUntil([] { return false; }, std::chrono::milliseconds(1500));

  LOGFONTW font{};
  const auto config_font = reinterpret_cast<HFONT>(
      SendMessageW(window_->ControlWindow(TFrmPrincipal::kBtnConfig), WM_GETFONT, 0, 0));
  ASSERT_NE(GetObjectW(config_font, sizeof(font), &font), 0);
  EXPECT_EQ(font.lfHeight, -MulDiv(8, dpi, 72));
  RECT after{};
  GetWindowRect(window, &after);
  EXPECT_EQ(after.left, suggested.left);
  EXPECT_EQ(after.top, suggested.top);
  // In design pixels at the new resolution, everything lies where it was designed.
  EXPECT_EQ(ClientSize(window).cx, 447);
  const RECT config = ChildRect(window_->ControlWindow(TFrmPrincipal::kBtnConfig));
  EXPECT_EQ(config.left, 337);
  EXPECT_EQ(config.bottom - config.top, 33);
  const std::size_t rows = window_->StatusRows().size();
  ASSERT_GT(rows, 1u);
  for (std::size_t row = 0; row < rows; ++row) {
    const RECT value =
        ChildRect(window_->ControlWindow(TFrmPrincipal::kFirstStatusRow + 2 * static_cast<int>(row) + 1));
    EXPECT_EQ(value.top,
              TFrmPrincipal::kStatusAreaTop + static_cast<int>(row) * TFrmPrincipal::kStatusRowHeight)
        << "row " << row;
  }
  // Each row is as tall as the font's line at the new resolution, so no row covers the next.
  const auto row_font = reinterpret_cast<HFONT>(
      SendMessageW(window_->ControlWindow(TFrmPrincipal::kFirstStatusRow + 1), WM_GETFONT, 0, 0));
  EXPECT_EQ(row_font, config_font);
  EXPECT_LE(MeasureText(row_font, L"Ág").cy, ScaleToDpi(TFrmPrincipal::kStatusRowHeight, dpi));
  // The hover texts break their lines at the same width on screen as before.
  HWND tooltip = test::OwnedWindowOfClass(window, TOOLTIPS_CLASSW);
  ASSERT_NE(tooltip, nullptr);
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETMAXTIPWIDTH, 0, 0), ScaleToDpi(500, dpi));
}

}  // namespace
}  // namespace vigilato::win32_shell
