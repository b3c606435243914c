// The program's message dialog: sizing to the message, button placement, keys, mouse, link, timer.
#include <QDesktopServices>
#include <QFontMetrics>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <functional>
#include <memory>

#include "desktop/qt/message_dialog.h"
#include "modal_watcher.h"

using vigilato::qt_shell::TFrmCaixaDialogo;

namespace {

// One short line. Even with the 120 added for the margins it stays below 521, so the question
// tests can rely on it to reach the minimum width.
const QString kShort = QStringLiteral("Erro");
const QString kLong = QStringLiteral(
    "O Alias [VARADE3] não está configurado. Sessão não existe. Verifique o arquivo de aliases da estação.");
// CR LF breaks, so the tests can check that the label splits the lines without keeping the CR
// characters.
const QString kThreeLines = QStringLiteral("Primeira linha\r\nSegunda linha\r\nTerceira linha");

}  // namespace

// Stands in for the browser. QDesktopServices calls its handler by slot name on a QObject, so this
// class needs Q_OBJECT, and the slot's name has to match the "Open" string given to setUrlHandler.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Kept in order of arrival. The test compares the whole list, so opening the page twice fails
  // just as not opening it does.
  QList<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened.append(url); }
};

// Qt Test runs each private slot as a test, once for every row of the matching _data slot where
// there is one. Variants and ExecWithKey are ordinary private members so that they are not taken
// for tests. Each test builds its own dialogs, so no layout carries over from one to the next.
class MessageDialogTest : public QObject {
  Q_OBJECT

 private:
  using Prepare = std::function<void(TFrmCaixaDialogo&, const QString&)>;

  struct Case {
    QString name;
    Prepare prepare;
    // Selects the expected layout: the 521 minimum width, the label offset of 10 instead of 20,
    // and OK at the left instead of centred.
    bool question;
  };

  // The order matters. SizesItselfToTheMessage_data picks variants by number (0, 3, 4, 5), and the
  // picture lists in EachVariantShowsItsOwnPictures_data run parallel to this list. Append new
  // variants at the end, or adjust both places.
  static QList<Case> Variants() {
    return {
        {"ERRO", [](TFrmCaixaDialogo& d, const QString& t) { d.PreparaMessageERRO(t); }, false},
        {"ERROVisita", [](TFrmCaixaDialogo& d, const QString& t) { d.PreparaMessageERROVisita(t); }, false},
        {"Informacao", [](TFrmCaixaDialogo& d, const QString& t) { d.PreparaMessageInformacao(t); }, false},
        {"ShowMessage", [](TFrmCaixaDialogo& d, const QString& t) { d.PreparaShowMessage(t); }, false},
        {"SimNao", [](TFrmCaixaDialogo& d, const QString& t) { d.PreparaMessageSimNao(t); }, true},
        {"SimNaoCancelar", [](TFrmCaixaDialogo& d, const QString& t) { d.PreparaMessageSimNaoCancelar(t); },
         true},
    };
  }

  // Shows a prepared dialog modally, sends `key` once it is up, and returns the modal result.
  static int ExecWithKey(TFrmCaixaDialogo& dialog, Qt::Key key) {
    // The watcher has to be set before exec(), which blocks until the dialog closes. Its timer
    // then fires inside exec()'s own event loop. The key is captured by value because the action
    // runs later.
    vigilato::test::WhenModalOf<TFrmCaixaDialogo>(
        [key](TFrmCaixaDialogo* shown) { QTest::keyClick(shown, key); });
    return dialog.exec();
  }

 private slots:
  void initTestCase() { vigilato::test::SilenceOffscreenRaiseWarning(); }

  void SizesItselfToTheMessage_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("message");
    // One of each way the box lays itself out (the arithmetic is the rules' own): a message, a
    // question at its minimum width, a question wider than that.
    QTest::newRow("ERRO long") << 0 << kLong;
    QTest::newRow("ShowMessage three lines") << 3 << kThreeLines;
    QTest::newRow("SimNao short") << 4 << kShort;
    QTest::newRow("SimNaoCancelar long") << 5 << kLong;
  }

  // Width lw + 120 (questions at least 521), height designed + lh - 40, label centred with its offset,
  // OK centred except in the questions, buttons on the bottom edge.
  void SizesItselfToTheMessage() {
    QFETCH(int, variant);
    QFETCH(QString, message);
    const Case c = Variants()[variant];
    TFrmCaixaDialogo dialog;
    c.prepare(dialog, message);

    // The label's size is read back instead of being written as pixels, so the checks hold for
    // whatever font the machine has; they test how the window follows the label.
    const int lw = dialog.lblMensagem->width();
    const int lh = dialog.lblMensagem->height();
    // With a label 300 wide, a message box is 420 wide and a question max(420, 521) = 521.
    const int expected_width = c.question ? std::max(lw + 120, 521) : lw + 120;
    QCOMPARE(dialog.width(), expected_width);
    QCOMPARE(dialog.height(), TFrmCaixaDialogo::kDesignedHeight + lh - 40);
    // For that 300 label, a message box puts it at (420 - 300) / 2 + 20 = 80 and a question at 221
    // / 2 + 10 = 120, the halves being rounded down.
    QCOMPARE(dialog.lblMensagem->x(), (expected_width - lw) / 2 + (c.question ? 10 : 20));
    QCOMPARE(dialog.lblMensagem->y(), 12);
    // In the 420 wide message box OK starts at (420 - 256) / 2 = 82. In a question it starts three
    // pixels outside the left edge, whatever the width.
    QCOMPARE(dialog.ImgOK->x(), c.question ? -3 : (expected_width - 256) / 2);
    QCOMPARE(dialog.ImgOK->y() + dialog.ImgOK->height(), dialog.height() - 2);
    // Only questions show the cancel picture; it ends exactly at the right edge.
    if (c.question) QCOMPARE(dialog.ImgCancelar->x() + dialog.ImgCancelar->width(), dialog.width());
    // The user cannot resize the window.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
  }

  void LineCountDecidesTheHeight() {
    TFrmCaixaDialogo one_line;
    one_line.PreparaMessageERRO(kShort);
    TFrmCaixaDialogo three_lines;
    three_lines.PreparaMessageERRO(kThreeLines);
    const QFontMetrics metrics(one_line.lblMensagem->font());

    QCOMPARE(one_line.lblMensagem->height(), metrics.height());
    QCOMPARE(one_line.height(), TFrmCaixaDialogo::kDesignedHeight + metrics.height() - 40);
    // Three lines add two line spacings to the one-line height. The first line counts as height(),
    // which leaves out the leading that lineSpacing() includes.
    QCOMPARE(three_lines.height() - one_line.height(), 2 * metrics.lineSpacing());
    // The label shows three lines, not the CR characters.
    QCOMPARE(three_lines.lblMensagem->text().count(QLatin1Char('\n')), 2);
    QVERIFY(!three_lines.lblMensagem->text().contains(QLatin1Char('\r')));
  }

  void LongMessageWidensTheWindowByItsExtraWidth() {
    TFrmCaixaDialogo short_dialog;
    short_dialog.PreparaMessageERRO(kShort);
    TFrmCaixaDialogo long_dialog;
    long_dialog.PreparaMessageERRO(kLong);
    const QFontMetrics metrics(short_dialog.lblMensagem->font());
    QCOMPARE(short_dialog.lblMensagem->width(), metrics.boundingRect(QRect(), Qt::AlignLeft, kShort).width());
    QVERIFY(long_dialog.width() > short_dialog.width());
    // Both boxes are plain messages with no minimum width, so the fixed 120 cancels out and only
    // the difference between the labels is left. A question would break this, as its width stops
    // shrinking at 521.
    QCOMPARE(long_dialog.width() - short_dialog.width(),
             long_dialog.lblMensagem->width() - short_dialog.lblMensagem->width());
  }

  void QuestionsAreNeverNarrowerThan521() {
    TFrmCaixaDialogo sim_nao;
    sim_nao.PreparaMessageSimNao(kShort);
    QCOMPARE(sim_nao.width(), 521);
    TFrmCaixaDialogo sim_nao_cancelar;
    sim_nao_cancelar.PreparaMessageSimNaoCancelar(kShort);
    QCOMPARE(sim_nao_cancelar.width(), 521);
    // The cancel picture is 256 wide and flush with the right edge, so it starts at 265 in a box
    // of minimum width.
    QCOMPARE(sim_nao_cancelar.ImgCancelar->x(), 521 - 256);
    QCOMPARE(sim_nao_cancelar.ImgNao->x(), 197);
  }

  void MessageIsShownAsPlainText() {
    TFrmCaixaDialogo dialog;
    dialog.PreparaMessageERRO(QStringLiteral("<b>x</b>"));
    QCOMPARE(dialog.lblMensagem->textFormat(), Qt::PlainText);
    // The tags must be measured as characters. Read as rich text, the message would be a single
    // bold x and the label much narrower.
    QCOMPARE(dialog.lblMensagem->width(),
             QFontMetrics(dialog.lblMensagem->font())
                 .boundingRect(QRect(), Qt::AlignLeft, QStringLiteral("<b>x</b>"))
                 .width());
  }

  void EachVariantShowsItsOwnPictures_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<QStringList>("shown");
    const QList<Case> variants = Variants();
    // One entry for each variant, in the order of Variants(), because the loop below uses the same
    // index for both.
    const QStringList shown[] = {
        {"ImgErro", "ImgOK"},
        {"ImgErro", "ImgOK", "imgLogMeIN"},
        {"ImgInformacao", "ImgOK"},
        {"ImgAviso", "ImgOK"},
        {"ImgConfirmacao", "ImgOK", "ImgCancelar"},
        {"ImgConfirmacao", "ImgOK", "ImgCancelar", "ImgNao"},
    };
    for (int v = 0; v < variants.size(); ++v)
      QTest::addRow("%s", qPrintable(variants[v].name)) << v << shown[v];
  }

  void EachVariantShowsItsOwnPictures() {
    QFETCH(int, variant);
    QFETCH(QStringList, shown);
    TFrmCaixaDialogo dialog;
    Variants()[variant].prepare(dialog, kShort);
    // Every picture is listed, shown or not, so a picture that wrongly appears fails as well as
    // one that is missing.
    const std::pair<const char*, QWidget*> pictures[] = {
        {"ImgConfirmacao", dialog.ImgConfirmacao},
        {"ImgInformacao", dialog.ImgInformacao},
        {"ImgAviso", dialog.ImgAviso},
        {"ImgErro", dialog.ImgErro},
        {"ImgCancelar", dialog.ImgCancelar},
        {"ImgOK", dialog.ImgOK},
        {"ImgNao", dialog.ImgNao},
        {"imgLogMeIN", dialog.imgLogMeIN},
    };
    for (const auto& [name, widget] : pictures) {
      // The dialog is never shown here, so isVisible() would be false for all its children.
      // isVisibleTo tells whether the picture would appear if the dialog were shown.
      QVERIFY2(widget->isVisibleTo(&dialog) == shown.contains(QLatin1String(name)), name);
    }
    QVERIFY(dialog.lblMensagem->isVisibleTo(&dialog));
  }

  void KeysGiveTheirResults_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    // Return is the main key and Enter the one on the keypad; Qt gives them different codes, so
    // each needs its row.
    QTest::newRow("Return") << int(Qt::Key_Return) << int(TFrmCaixaDialogo::mrOk);
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(TFrmCaixaDialogo::mrOk);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(TFrmCaixaDialogo::mrOk);
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(TFrmCaixaDialogo::mrCancel);
  }

  // The keys reach the box's rules in a variant whose cancel picture is hidden: the result does not
  // depend on the pictures shown.
  void KeysGiveTheirResults() {
    QFETCH(int, key);
    QFETCH(int, result);
    TFrmCaixaDialogo dialog;
    dialog.PreparaMessageERRO(kShort);
    QCOMPARE(ExecWithKey(dialog, Qt::Key(key)), result);
  }

  void OtherKeysLeaveTheDialogOpen() {
    TFrmCaixaDialogo dialog;
    dialog.PreparaMessageSimNao(kShort);
    vigilato::test::WhenModalOf<TFrmCaixaDialogo>([](TFrmCaixaDialogo* shown) {
      QTest::keyClick(shown, Qt::Key_N);
      QTest::keyClick(shown, Qt::Key_Tab);
      QTest::keyClick(shown, Qt::Key_F4, Qt::AltModifier);
      const bool still_open = shown->isVisible();
      // Space gives mrOk, so exec() returns mrOk only if the three keys before left the box open.
      // Had one closed it, Esc is sent instead and the comparison fails.
      QTest::keyClick(shown, still_open ? Qt::Key_Space : Qt::Key_Escape);
    });
    QCOMPARE(dialog.exec(), int(TFrmCaixaDialogo::mrOk));
  }

  void ButtonClicksGiveTheirResults_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("ImgOK") << "ImgOK" << int(TFrmCaixaDialogo::mrOk);
    QTest::newRow("ImgCancelar") << "ImgCancelar" << int(TFrmCaixaDialogo::mrCancel);
    QTest::newRow("ImgNao") << "ImgNao" << int(TFrmCaixaDialogo::mrNo);
  }

  // A click in the middle of each picture, where its round button is drawn.
  void ButtonClicksGiveTheirResults() {
    QFETCH(QString, button);
    QFETCH(int, result);
    TFrmCaixaDialogo dialog;
    // The only variant that shows all three buttons.
    dialog.PreparaMessageSimNaoCancelar(kShort);
    vigilato::test::WhenModalOf<TFrmCaixaDialogo>([button](TFrmCaixaDialogo* shown) {
      // Any name other than the first two means the cancel picture, so a new row needs its own
      // branch here.
      QWidget* picture = button == "ImgOK"    ? shown->ImgOK
                         : button == "ImgNao" ? shown->ImgNao
                                              : shown->ImgCancelar;
      QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center() - QPoint(0, 10));
    });
    QCOMPARE(dialog.exec(), result);
  }

  void HasNoTitleBarButtonsAndStaysOnTop() {
    TFrmCaixaDialogo dialog;
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(dialog.windowTitle().isEmpty());
  }

  // A close request (what Alt+F4 or a close box would send) is refused.
  void RefusesCloseRequestsOfTheWindowSystem() {
    TFrmCaixaDialogo dialog;
    dialog.PreparaMessageERRO(kShort);
    bool refused = false;
    vigilato::test::WhenModalOf<TFrmCaixaDialogo>([&refused](TFrmCaixaDialogo* shown) {
      // Two ways to close: through the native window, as the window system does it, and then
      // through the widget. Events are processed in between so that the first request has taken
      // effect before the second.
      shown->windowHandle()->close();
      QCoreApplication::processEvents();
      shown->close();
      // Read before Return is sent, since that key ends the dialog. The mrOk result then shows
      // that the key closed it and not one of the requests.
      refused = shown->isVisible();
      QTest::keyClick(shown, Qt::Key_Return);
    });
    QCOMPARE(dialog.exec(), int(TFrmCaixaDialogo::mrOk));
    QVERIFY(refused);
  }

  void IsCentredOnTheScreen() {
    TFrmCaixaDialogo dialog;
    dialog.PreparaMessageERRO(kShort);
    QPoint centre;
    vigilato::test::WhenModalOf<TFrmCaixaDialogo>([&centre](TFrmCaixaDialogo* shown) {
      // Taken while the dialog is up, when its frame has its real position.
      centre = shown->frameGeometry().center();
      QTest::keyClick(shown, Qt::Key_Return);
    });
    dialog.exec();
    const QPoint screen_centre = dialog.screen()->availableGeometry().center();
    // Two pixels in all, across plus down, leave room for rounding when sizes are odd: one off
    // each way passes, two and one fails.
    QVERIFY2((centre - screen_centre).manhattanLength() <= 2, "not centred");
  }

  void RemoteSupportLogoOpensTheSupportPageAndKeepsTheDialogOpen() {
    UrlRecorder recorder;
    // The handler applies to the whole process and to every http address, so the click reaches the
    // recorder and no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "Open");
    TFrmCaixaDialogo dialog;
    dialog.PreparaMessageERROVisita(kShort);
    QCOMPARE(dialog.imgLogMeIN->toolTip(), QStringLiteral("LogMeIn - Visita Virtual"));
    bool open_after_click = false;
    vigilato::test::WhenModalOf<TFrmCaixaDialogo>([&open_after_click](TFrmCaixaDialogo* shown) {
      // The logo is a strip 25 pixels wide along the right edge, as tall as the box. A failed
      // check leaves only this lambda; the watcher then rejects the dialog so that exec() returns.
      QCOMPARE(shown->imgLogMeIN->geometry(), QRect(shown->width() - 25, 0, 25, shown->height()));
      QTest::mouseClick(shown->imgLogMeIN, Qt::LeftButton, {}, shown->imgLogMeIN->rect().center());
      open_after_click = shown->isVisible();
      QTest::keyClick(shown, Qt::Key_Escape);
    });
    QCOMPARE(dialog.exec(), int(TFrmCaixaDialogo::mrCancel));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QVERIFY(open_after_click);
    QCOMPARE(recorder.opened,
             QList<QUrl>{QUrl(QStringLiteral("http://cliente.varnel.com.br/visitavirtual"))});
  }

  // ExibeMensagemErro registers its dialog while shown; the timer stops after the sixth tick since the
  // dialog came up; Esc closes it like OK does.
  void ExibeMensagemErroShowsTheErrorAndForgetsTheDialogAfterwards() {
    // These start at the opposite of what is expected, so the test also fails if the watcher's
    // action never runs.
    TFrmCaixaDialogo* seen = nullptr;
    bool timer_running_after_five = false;
    bool timer_running_after_six = true;
    QString text;
    vigilato::test::WhenModalOf<TFrmCaixaDialogo>([&](TFrmCaixaDialogo* shown) {
      // Has to be asked here, while ExibeMensagemErro is still blocked; after it returns the
      // registration is gone. The pointer is later only compared with null, never followed.
      seen = vigilato::qt_shell::FrmCaixaDialogo();
      text = shown->lblMensagem->text();
      while (TFrmCaixaDialogo::TickCount() < 5) shown->Timer1Timer();
      // The ticks are made by calling the handler directly, so the test need not wait for the
      // timer. The loop above counts up to five, including any real ticks that came before.
      timer_running_after_five = shown->Timer1->isActive();
      shown->Timer1Timer();
      timer_running_after_six = shown->Timer1->isActive();
      QVERIFY(shown->ImgErro->isVisible());
      QTest::keyClick(shown, Qt::Key_Escape);
    });
    vigilato::qt_shell::ExibeMensagemErro("O Alias [X] não está configurado. Sessão não existe.");
    QVERIFY(seen != nullptr);
    QCOMPARE(text, QStringLiteral("O Alias [X] não está configurado. Sessão não existe."));
    QVERIFY(timer_running_after_five);
    QVERIFY(!timer_running_after_six);
    QCOMPARE(vigilato::qt_shell::FrmCaixaDialogo(), nullptr);
  }
};

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// classes are declared in this source file and not in a header.
QTEST_MAIN(MessageDialogTest)
#include "message_dialog_test.moc"
