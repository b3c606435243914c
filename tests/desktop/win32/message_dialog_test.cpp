// The message dialog drawn by Windows: its size follows the message, each preparation shows its own
// parts, the keys and the picture buttons end it with their results, nothing else closes it, and a
// message asked for by another thread is shown on the main thread while that thread waits.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "desktop/win32/message_dialog.h"
#include "desktop/win32/win32_main_thread.h"
#include "desktop/win32/win32_text.h"
#include "desktop/win32/win32_window.h"
#include "win32_station.h"

namespace vigilato::win32_shell {
namespace {

using test::ChildRect;
using test::ClientSize;
using Prepare = std::function<void(TFrmCaixaDialogo&, const std::string&)>;

struct Variant {
  const char* name;
  Prepare prepare;
  bool question;
  TFrmCaixaDialogo::Part icon;
  bool cancelar;
  bool nao;
  bool logo;
};

const Variant kVariants[] = {
    {"ERRO", [](TFrmCaixaDialogo& d, const std::string& t) { d.PreparaMessageERRO(t); }, false,
     TFrmCaixaDialogo::kImgErro, false, false, false},
    {"ERROVisita", [](TFrmCaixaDialogo& d, const std::string& t) { d.PreparaMessageERROVisita(t); }, false,
     TFrmCaixaDialogo::kImgErro, false, false, true},
    {"Informacao", [](TFrmCaixaDialogo& d, const std::string& t) { d.PreparaMessageInformacao(t); }, false,
     TFrmCaixaDialogo::kImgInformacao, false, false, false},
    {"ShowMessage", [](TFrmCaixaDialogo& d, const std::string& t) { d.PreparaShowMessage(t); }, false,
     TFrmCaixaDialogo::kImgAviso, false, false, false},
    {"SimNao", [](TFrmCaixaDialogo& d, const std::string& t) { d.PreparaMessageSimNao(t); }, true,
     TFrmCaixaDialogo::kImgConfirmacao, true, false, false},
    {"SimNaoCancelar", [](TFrmCaixaDialogo& d, const std::string& t) { d.PreparaMessageSimNaoCancelar(t); },
     true, TFrmCaixaDialogo::kImgConfirmacao, true, true, false},
};

const std::string kShort = "Erro";
const std::string kLong =
    "O Alias [VARADE3] não está configurado. Sessão não existe. Verifique o arquivo de aliases da estação.";
const std::string kThreeLines = "Primeira linha\r\nSegunda linha\r\nTerceira linha";

class MessageDialogTest : public ::testing::Test {
 protected:
  MainThreadCalls main_thread_calls_;
};

bool Visible(const TFrmCaixaDialogo& dialog, TFrmCaixaDialogo::Part part) {
  return (GetWindowLongPtrW(dialog.PartWindow(part), GWL_STYLE) & WS_VISIBLE) != 0;
}

// Shows the dialog modally and, once it is up, does `act` to it; returns the modal result.
int ShowAnd(TFrmCaixaDialogo& dialog, std::function<void(HWND)> act) {
  HWND window = dialog.Window();
  test::WhenWindowAppears([window] { return window; }, std::move(act));
  return dialog.ShowModal();
}

TEST_F(MessageDialogTest, SizesItselfToTheMessageAndShowsTheVariantsParts) {
  for (const Variant& variant : kVariants) {
    for (const std::string& message : {kShort, kLong, kThreeLines}) {
      SCOPED_TRACE(std::string(variant.name) + ": " + message);
      TFrmCaixaDialogo dialog;
      variant.prepare(dialog, message);
      const RECT label = ChildRect(dialog.PartWindow(TFrmCaixaDialogo::kLblMensagem));
      const int lw = label.right - label.left;
      const int lh = label.bottom - label.top;
      const SIZE client = ClientSize(dialog.Window());
      const int width = variant.question ? std::max(lw + 120, 521) : lw + 120;
      // The width is the window's outer width: its own area is narrower by the frame.
      RECT outer{};
      GetWindowRect(dialog.Window(), &outer);
      EXPECT_NEAR(UnscaleFromDpi(outer.right - outer.left, WindowDpi(dialog.Window())), width, 1);
      EXPECT_LT(client.cx, width);
      EXPECT_EQ(client.cy, 164 + lh - 40);
      EXPECT_EQ(label.left, (width - lw) / 2 + (variant.question ? 10 : 20));
      EXPECT_EQ(label.top, 12);
      EXPECT_EQ(WindowTextUtf8(dialog.PartWindow(TFrmCaixaDialogo::kLblMensagem)),
                WithPlainLineBreaks(message));

      const RECT ok = ChildRect(dialog.PartWindow(TFrmCaixaDialogo::kImgOK));
      EXPECT_EQ(ok.right - ok.left, 256);
      if (!variant.question) {
        EXPECT_EQ(ok.left, (width - 256) / 2);
      }
      EXPECT_EQ(ok.bottom, client.cy - (164 - (73 + 89)));  // anchored to the bottom edge
      const RECT cancelar = ChildRect(dialog.PartWindow(TFrmCaixaDialogo::kImgCancelar));
      EXPECT_EQ(cancelar.right, client.cx - (515 - (259 + 256)));  // anchored to the right edge

      EXPECT_TRUE(Visible(dialog, variant.icon));
      for (auto icon : {TFrmCaixaDialogo::kImgErro, TFrmCaixaDialogo::kImgInformacao,
                        TFrmCaixaDialogo::kImgAviso, TFrmCaixaDialogo::kImgConfirmacao}) {
        if (icon != variant.icon) {
          EXPECT_FALSE(Visible(dialog, icon));
        }
      }
      EXPECT_TRUE(Visible(dialog, TFrmCaixaDialogo::kImgOK));
      EXPECT_EQ(Visible(dialog, TFrmCaixaDialogo::kImgCancelar), variant.cancelar);
      EXPECT_EQ(Visible(dialog, TFrmCaixaDialogo::kImgNao), variant.nao);
      EXPECT_EQ(Visible(dialog, TFrmCaixaDialogo::kImgLogMeIN), variant.logo);
    }
  }
}

TEST_F(MessageDialogTest, ALongerMessageMakesAWiderWindowAndEachLineATallerOne) {
  TFrmCaixaDialogo one_line;
  one_line.PreparaMessageERRO("Linha");
  TFrmCaixaDialogo longer;
  longer.PreparaMessageERRO("Linha, e mais texto na mesma linha");
  TFrmCaixaDialogo two_lines;
  two_lines.PreparaMessageERRO("Linha\r\nLinha");
  EXPECT_GT(ClientSize(longer.Window()).cx, ClientSize(one_line.Window()).cx);
  // A single line makes the window 21 pixels shorter than designed (a 19-pixel line of Tahoma 16 px);
  // each further line adds the line's height.
  const int line = ClientSize(two_lines.Window()).cy - ClientSize(one_line.Window()).cy;
  EXPECT_GE(line, 17);
  EXPECT_LE(line, 21);
  EXPECT_EQ(ClientSize(one_line.Window()).cy, 164 - 40 + line);
}

TEST_F(MessageDialogTest, TheWindowHasAnEmptyTitleNoTitleBarButtonsAndStaysOnTop) {
  TFrmCaixaDialogo dialog;
  dialog.PreparaMessageInformacao("Informação");
  const auto style = GetWindowLongPtrW(dialog.Window(), GWL_STYLE);
  const auto ex_style = GetWindowLongPtrW(dialog.Window(), GWL_EXSTYLE);
  EXPECT_EQ(WindowTextUtf8(dialog.Window()), "");
  EXPECT_NE(style & WS_CAPTION, 0);
  EXPECT_EQ(style & WS_SYSMENU, 0);
  EXPECT_NE(ex_style & WS_EX_TOPMOST, 0);
}

// A scaling change, or a move to a monitor of another scale (WM_DPICHANGED): the fonts are made anew,
// the dialog goes where the system suggests and keeps its size and places in design pixels, the message
// drawn whole in its new font.
TEST_F(MessageDialogTest, AScalingChangeLaysItOutAgainAtTheNewResolution) {
  TFrmCaixaDialogo dialog;
  dialog.PreparaMessageSimNaoCancelar(kLong);
  HWND window = dialog.Window();
  const SIZE client_before = ClientSize(window);
  const RECT ok_before = ChildRect(dialog.PartWindow(TFrmCaixaDialogo::kImgOK));
  const int dpi = WindowDpi(window) * 3 / 2;
  const RECT suggested = test::SendScalingChange(window, dpi);

  HWND label = dialog.PartWindow(TFrmCaixaDialogo::kLblMensagem);
  LOGFONTW font{};
  const auto message_font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
  ASSERT_NE(GetObjectW(message_font, sizeof(font), &font), 0);
  EXPECT_EQ(font.lfHeight, -ScaleToDpi(16, dpi));
  RECT after{};
  GetWindowRect(window, &after);
  EXPECT_EQ(after.left, suggested.left);
  EXPECT_EQ(after.top, suggested.top);
  // Its width only: Wine draws the caption at the session's resolution but sizes it for the one asked,
  // so the height is Windows' to show. The text in the new font takes some pixels more or less than
  // the old one scaled (15 here, at 144 DPI): the window follows it (see the next test).
  EXPECT_NEAR(ClientSize(window).cx, client_before.cx, 30);
  const RECT ok_after = ChildRect(dialog.PartWindow(TFrmCaixaDialogo::kImgOK));
  EXPECT_NEAR(ok_after.right - ok_after.left, ok_before.right - ok_before.left, 1);
  RECT label_area{};
  GetClientRect(label, &label_area);
  const SIZE text = MeasureText(message_font, Widen(kLong));
  EXPECT_GE(label_area.right, text.cx);
  EXPECT_GE(label_area.bottom, text.cy);
}

// After a scaling change the text, measured in the new font (whose letters do not scale exactly with
// the resolution), still ends before the picture beside it and within the window.
TEST_F(MessageDialogTest, AfterAScalingChangeTheTextEndsBeforeThePictureBesideIt) {
  const std::string texts[] = {kLong, std::string(60, 'W') + " " + std::string(60, 'i'), kThreeLines};
  for (const int dpi : {108, 120, 144, 168, 192, 216}) {
    for (const std::string& text : texts) {
      TFrmCaixaDialogo dialog;
      dialog.PreparaMessageERROVisita(text);
      HWND window = dialog.Window();
      test::SendScalingChange(window, dpi);
      RECT label{};
      RECT logo{};
      RECT client{};
      GetWindowRect(dialog.PartWindow(TFrmCaixaDialogo::kLblMensagem), &label);
      GetWindowRect(dialog.PartWindow(TFrmCaixaDialogo::kImgLogMeIN), &logo);
      GetClientRect(window, &client);
      MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
      const SIZE text_size =
          MeasureText(reinterpret_cast<HFONT>(
                          SendMessageW(dialog.PartWindow(TFrmCaixaDialogo::kLblMensagem), WM_GETFONT, 0, 0)),
                      Widen(WindowTextUtf8(dialog.PartWindow(TFrmCaixaDialogo::kLblMensagem))));
      EXPECT_LE(label.left + text_size.cx, logo.left) << dpi << " DPI: " << text;
      EXPECT_LE(logo.right, client.right) << dpi << " DPI: " << text;
    }
  }
}

TEST_F(MessageDialogTest, KeysEndEveryVariantWithTheirResults) {
  struct KeyCase {
    WPARAM key;
    int result;
  };
  for (const Variant& variant : kVariants) {
    for (const KeyCase& key :
         {KeyCase{VK_RETURN, TFrmCaixaDialogo::mrOk}, KeyCase{VK_SPACE, TFrmCaixaDialogo::mrOk},
          KeyCase{VK_ESCAPE, TFrmCaixaDialogo::mrCancel}}) {
      SCOPED_TRACE(std::string(variant.name) + " key " + std::to_string(key.key));
      TFrmCaixaDialogo dialog;
      variant.prepare(dialog, "Pergunta?");
      const int result = ShowAnd(dialog, [key](HWND window) {
        // A key that does nothing first: the dialog stays up for the next one.
        PostMessageW(window, WM_KEYDOWN, 'A', 0);
        PostMessageW(window, WM_KEYDOWN, key.key, 0);
      });
      EXPECT_EQ(result, key.result);
    }
  }
}

TEST_F(MessageDialogTest, PictureButtonsEndItWithTheirResults) {
  struct ButtonCase {
    TFrmCaixaDialogo::Part part;
    int result;
  };
  for (const ButtonCase& button : {ButtonCase{TFrmCaixaDialogo::kImgOK, TFrmCaixaDialogo::mrOk},
                                   ButtonCase{TFrmCaixaDialogo::kImgCancelar, TFrmCaixaDialogo::mrCancel},
                                   ButtonCase{TFrmCaixaDialogo::kImgNao, TFrmCaixaDialogo::mrNo}}) {
    TFrmCaixaDialogo dialog;
    dialog.PreparaMessageSimNaoCancelar("Salvar?");
    HWND part = dialog.PartWindow(button.part);
    // A mouse click in the middle of the picture.
    EXPECT_EQ(ShowAnd(dialog,
                      [part](HWND) {
                        RECT area{};
                        GetClientRect(part, &area);
                        const LPARAM middle = MAKELPARAM(area.right / 2, area.bottom / 2);
                        PostMessageW(part, WM_LBUTTONDOWN, MK_LBUTTON, middle);
                        PostMessageW(part, WM_LBUTTONUP, 0, middle);
                      }),
              button.result);
  }
}

TEST_F(MessageDialogTest, NoCloseRequestEndsIt) {
  TFrmCaixaDialogo dialog;
  dialog.PreparaMessageERRO("Erro");
  const int result = ShowAnd(dialog, [](HWND window) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    // Still there after both: only then does Esc end it.
    test::WhenWindowAppears([window] { return window; },
                            [](HWND shown) { PostMessageW(shown, WM_KEYDOWN, VK_ESCAPE, 0); });
  });
  EXPECT_EQ(result, TFrmCaixaDialogo::mrCancel);
}

TEST_F(MessageDialogTest, TheLogoShowsItsHintAndOpensTheRemoteSupportPageWithoutClosing) {
  std::vector<std::string> opened;
  TFrmCaixaDialogo::SetAddressOpener([&opened](const std::string& address) { opened.push_back(address); });
  TFrmCaixaDialogo dialog;
  dialog.PreparaMessageERROVisita("Erro com visita");
  HWND logo = dialog.PartWindow(TFrmCaixaDialogo::kImgLogMeIN);
  const RECT at = ChildRect(logo);
  EXPECT_EQ(at.right - at.left, 25);
  EXPECT_EQ(at.right, ClientSize(dialog.Window()).cx);
  EXPECT_EQ(at.bottom - at.top, ClientSize(dialog.Window()).cy);
  const int result = ShowAnd(dialog, [logo, &opened](HWND window) {
    SendMessageW(logo, BM_CLICK, 0, 0);
    EXPECT_EQ(opened.size(), 1u);
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
  });
  EXPECT_EQ(result, TFrmCaixaDialogo::mrOk);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], RemoteSupportAddress());
  EXPECT_NE(opened[0].find("/visitavirtual"), std::string::npos);
  TFrmCaixaDialogo::SetAddressOpener({});
}

TEST_F(MessageDialogTest, AnErrorAskedForByAnotherThreadIsShownOnTheMainThreadWhileThatThreadWaits) {
  std::atomic<bool> returned{false};
  bool returned_while_shown = true;
  bool shown_on_main_thread = false;
  std::string text;
  // The dialog runs its modal loop inside the main thread's serving of the call, so it is looked at
  // from a timer of that loop.
  test::WhenWindowAppears(
      [] { return FrmCaixaDialogo() != nullptr ? FrmCaixaDialogo()->Window() : nullptr; },
      [&](HWND window) {
        shown_on_main_thread = GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
        text = WindowTextUtf8(FrmCaixaDialogo()->PartWindow(TFrmCaixaDialogo::kLblMensagem));
        Sleep(300);
        returned_while_shown = returned;
        // Esc on an error dialog: Cancel, which the caller treats like OK.
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
      });
  std::thread worker([&returned] {
    ExibeMensagemErro("O Alias [X] não está configurado.");
    returned = true;
  });
  EXPECT_TRUE(test::ServeUntil([&returned] { return returned.load(); }));
  worker.join();
  EXPECT_TRUE(shown_on_main_thread);
  EXPECT_EQ(text, "O Alias [X] não está configurado.");
  EXPECT_FALSE(returned_while_shown) << "the asking thread waits while the dialog is up";
  EXPECT_EQ(FrmCaixaDialogo(), nullptr);
}

}  // namespace
}  // namespace vigilato::win32_shell
