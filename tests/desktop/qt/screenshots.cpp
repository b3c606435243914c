// Renders the program's dialogs to PNG files for a look at them: error dialogs with a short and with a
// three-line message, the remote-support variant, the question dialogs, and the configuration dialog
// filled from a seeded station database; the main window with the database disconnected (worker paused)
// and connected (worker running), the tray menu and the tray icon, and the status area in each state
// (monitoring, paused, failing, disconnected) with the tray's hint and icon beside it. Run under a real
// display (scripts/screenshots uses Xvfb).
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "alias_section_writer.h"
#include "app/worker_status.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "desktop/qt/config_dialog.h"
#include "desktop/qt/main_window.h"
#include "desktop/qt/message_dialog.h"
#include "desktop/qt/tray_icon_image.h"
#include "desktop/qt/tray_module.h"
#include "desktop_station.h"
#include "modal_watcher.h"
#include "support/recording_notifier.h"
#include "support/seeded_database.h"
#include "support/temp_folder.h"

namespace {

// Grabs the widget's own contents, without the window manager's frame, and lets the .png suffix
// choose the format. A failed write is printed and returned rather than ending the run, so the
// output names each file with its result.
bool Save(QWidget& widget, const QDir& folder, const QString& name) {
  const QString file = folder.filePath(name + QStringLiteral(".png"));
  const bool saved = widget.grab().save(file);
  std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
  return saved;
}

// Shows the dialog modally, lets it paint, grabs it and closes it.
bool ShootModal(QDialog& dialog, const QDir& folder, const QString& name) {
  // Stays false if the dialog closes before it was grabbed, so a missing picture counts as a
  // failure.
  bool saved = false;
  // Must be set up before exec(), which blocks until the dialog closes. Comparing addresses keeps
  // another modal window from being taken for this one.
  vigilato::test::WhenModal([&dialog](QWidget* widget) { return widget == &dialog; },
                            [&](QWidget* widget) {
                              // Runs the event loop meanwhile, so the pending layout and paint
                              // events are handled before the grab.
                              QTest::qWait(300);
                              saved = Save(*widget, folder, name);
                              // Ends the exec() below; without it the program would wait here for
                              // a user.
                              qobject_cast<QDialog*>(widget)->reject();
                            });
  dialog.exec();
  return saved;
}

// Each message gets a new dialog, so nothing set by one prepare call carries over into the next
// picture. The text is set before the dialog is shown.
bool ShootMessage(const QDir& folder, const QString& name,
                  const std::function<void(vigilato::qt_shell::TFrmCaixaDialogo&)>& prepare) {
  vigilato::qt_shell::TFrmCaixaDialogo dialog;
  prepare(dialog);
  return ShootModal(dialog, folder, name);
}

// The configuration dialog as EditParams opens it for a station with two aliases and two hosts.
bool ShootConfiguration(const QDir& folder) {
  vigilato::testing::RecordingNotifier quiet;
  vigilato::testing::SeededDatabase station;
  // Gives the host list a second entry beside the seeded host; one parameter row is enough for
  // that.
  station.Execute(
      "insert into tab_parametro_host (cod_parametro, nom_host, val_parametro) values (1, 'PISTA02', 'x')");
  // The second alias points to the same database file as the seeded one, so no second database is
  // needed.
  vigilato::WriteAliasSection(
      station.AliasFile(), {"VARADE3", "Firebird", station.DatabasePath().string(), "SYSDBA", "masterkey"});
  vigilato::TDM dm(station.AliasFile());
  vigilato::TSettings settings(station.Folder() / "Vigilato.ini");
  // Alias, host, kind of sending and the subgroups, the last as one string separated by
  // semicolons.
  settings.SetValues({"VARADE3", station.HostName(), vigilato::kTipoEnvioSubGrupos, "BEBIDAS;LUBRIFICANTES"});
  settings.SaveParams();

  bool saved = false;
  // EditParams creates the dialog itself, so there is no pointer to compare and the dialog is
  // recognised by its type.
  vigilato::test::WhenModalOf<vigilato::qt_shell::TFrmConfig>([&](vigilato::qt_shell::TFrmConfig* dialog) {
    QTest::qWait(300);
    saved = Save(*dialog, folder, QStringLiteral("configuracao"));
    dialog->reject();
  });
  // Returns only after the callback above has rejected the dialog, so the result of the grab is
  // known by then.
  vigilato::qt_shell::EditParams(settings, dm, {}, station.AliasFile());
  return saved;
}

// The main window in its two states, the tray menu and the tray icon, over a small seeded station.
bool ShootDesktop(const QDir& folder) {
  vigilato::testing::RecordingNotifier quiet;
  vigilato::testing::DesktopStation station;
  vigilato::qt_shell::TFrmPrincipal window(nullptr, station.Control(), station.Dm(), station.Settings());
  vigilato::qt_shell::TDMThread tray(nullptr, window, station.Control(), station.Settings(), station.Dm());
  bool ok = true;

  window.show();
  QTest::qWait(300);
  // The &= operator does not short-circuit: after a failed picture the later ones are still taken,
  // and ok stays false.
  ok &= Save(window, folder, QStringLiteral("principal-desconectado"));

  // The disconnected picture has to be taken before this point, because from here on the same
  // window shows the connected state.
  station.Connect();
  station.Worker().SetActive(true);
  station.Control().Resume();
  tray.mnuExibirMonitorClick();
  QTest::qWait(300);
  ok &= Save(window, folder, QStringLiteral("principal-conectado"));

  // popup() returns at once, unlike exec(), so the open menu can be grabbed from here and then
  // hidden.
  tray.PopTrayIcon->popup(QPoint(40, 40));
  QTest::qWait(300);
  ok &= Save(*tray.PopTrayIcon, folder, QStringLiteral("menu-bandeja"));
  tray.PopTrayIcon->hide();

  // An icon is no widget, so Save cannot take it; its pixmap is written directly, with the same
  // kind of output line.
  const QString icon_file = folder.filePath(QStringLiteral("icone-bandeja.png"));
  const bool icon_saved = vigilato::qt_shell::TrayIconImage().pixmap(QSize(256, 256)).save(icon_file);
  std::printf("%s %s\n", icon_saved ? "wrote" : "FAILED", qPrintable(icon_file));
  ok &= icon_saved;

  station.Control().Pause();
  return ok;
}

// The main window's status area in each state, with figures written on a board of the picture's own, and
// the tray's hint and icon beside it.
using Step = vigilato::TThreadMonitoraPreco::Step;
using StepReport = vigilato::TThreadMonitoraPreco::StepReport;
using CycleReport = vigilato::TThreadMonitoraPreco::CycleReport;

// Plays one good cycle to the board in the worker's order: detection, publishing, then the end of
// the cycle. With accepted 7 and pending 0 it reports seven products taken and nothing waiting.
void RecordPublishing(vigilato::WorkerStatusBoard& board, std::size_t accepted, std::size_t pending) {
  const auto now = std::chrono::system_clock::now();
  StepReport pass;
  pass.step = Step::MonitorarPrecos;
  pass.connected = true;
  pass.detection.items_examined = 312;
  board.RecordStep(pass, now);
  StepReport run;
  run.step = Step::EnviaAtualizacoes;
  run.connected = true;
  run.publishing.service_address = "http://127.0.0.1:20080";
  run.publishing.products_accepted = accepted;
  run.publishing.pending_rows = pending;
  board.RecordStep(run, now);
  board.RecordCycle({}, now);
}

// Each pass plays one whole failed cycle, a failed step and then the cycle's report, so cycles = 4
// gives four of both. Zero records nothing.
void RecordFailures(vigilato::WorkerStatusBoard& board, Step step, const std::string& text, bool connected,
                    int cycles) {
  const auto now = std::chrono::system_clock::now();
  for (int i = 0; i < cycles; ++i) {
    StepReport failed;
    failed.step = step;
    failed.failed = true;
    failed.error_text = text;
    failed.connected = connected;
    board.RecordStep(failed, now);
    CycleReport cycle;
    // The flag has to name the same step as the step report; for either of the two steps used here
    // exactly one flag becomes true.
    cycle.monitorar_precos_failed = step == Step::MonitorarPrecos;
    cycle.envia_atualizacoes_failed = step == Step::EnviaAtualizacoes;
    cycle.next_wait = std::chrono::seconds(8);
    cycle.error_text = text;
    board.RecordCycle(cycle, now);
  }
}

// The tray's icon and hint as the notification area would show them.
bool SaveTrayHint(vigilato::qt_shell::TDMThread& tray, const QDir& folder, const QString& name) {
  // A tray icon is no widget that could be grabbed, so its icon and hint are copied into labels on
  // a plain one. The labels are children of the picture and are deleted with it.
  QWidget picture;
  picture.setAutoFillBackground(true);
  auto* icon = new QLabel(&picture);
  icon->setPixmap(tray.TrayIcon->icon().pixmap(QSize(32, 32)));
  icon->setGeometry(4, 4, 32, 32);
  auto* hint = new QLabel(tray.TrayIcon->toolTip(), &picture);
  hint->setPalette(QToolTip::palette());
  hint->setAutoFillBackground(true);
  hint->setFrameShape(QFrame::Box);
  hint->setMargin(3);
  hint->move(40, 4);
  // There is no layout, so the label must be sized by hand, after its text, frame and margin are
  // set and before its geometry is read below.
  hint->adjustSize();
  // QRect's right() and bottom() are the last pixel inside. A hint of 200 by 50 at (40, 4) ends at
  // 239 and 53, giving a picture of 243 by 57. The minimum of 40 leaves 4 pixels under the icon
  // when the hint is low.
  picture.resize(hint->geometry().right() + 4, std::max(40, hint->geometry().bottom() + 4));
  picture.show();
  QTest::qWait(100);
  return Save(picture, folder, name);
}

bool ShootStatusStates(const QDir& folder) {
  vigilato::testing::RecordingNotifier quiet;
  vigilato::testing::DesktopStation station;
  vigilato::qt_shell::TFrmPrincipal window(nullptr, station.Control(), station.Dm(), station.Settings());
  vigilato::qt_shell::TDMThread tray(nullptr, window, station.Control(), station.Settings(), station.Dm());
  vigilato::WorkerStatusBoard board;
  // Window and tray read their figures from this local board, while running or paused still comes
  // from the station's real control.
  window.SetStatusSource([&board] { return board.Snapshot(); });
  tray.SetStatusSource([&board] { return board.Snapshot(); });
  bool ok = true;
  const auto shoot = [&](const QString& name) {
    // show() does nothing on a visible window, so it is hidden first to get a new show event for
    // every state.
    window.hide();
    window.show();
    // The tray otherwise refreshes on its own timer and could still show the previous state.
    tray.RefreshStatus();
    QTest::qWait(300);
    ok &= Save(window, folder, QStringLiteral("estado-") + name);
    ok &= SaveTrayHint(tray, folder, QStringLiteral("bandeja-") + name);
  };

  station.Connect();
  // Connecting the station does not reach this local board, so the board is told separately.
  board.RecordConnection(true);
  station.Worker().SetActive(true);
  station.Control().Resume();
  QTest::qWait(300);
  RecordPublishing(board, 7, 0);
  shoot(QStringLiteral("monitorando"));

  station.Control().Pause();
  QTest::qWait(300);
  shoot(QStringLiteral("pausado"));

  station.Control().Resume();
  // Connected stays true: here the service refuses while the database is reachable.
  RecordFailures(board, Step::EnviaAtualizacoes,
                 "Erro EnviaAtualizacoes: Falha de comunicação com o Serviço! 500 Internal Server Error "
                 "{\"erro\":\"indisponível\"}",
                 true, 4);
  // The failure reports carry no publishing figures, so the 23 pending rows come in through a good
  // cycle.
  RecordPublishing(board, 0, 23);
  // That good cycle interrupts the run of failures; four more make the state failing again, now
  // with rows pending.
  RecordFailures(board, Step::EnviaAtualizacoes,
                 "Erro EnviaAtualizacoes: Falha de comunicação com o Serviço! 500 Internal Server Error "
                 "{\"erro\":\"indisponível\"}",
                 true, 4);
  shoot(QStringLiteral("falhando"));

  // The failure moves to the detection step and reports connected as false, which is what
  // separates this state from the one before. The station's own database stays connected.
  RecordFailures(board, Step::MonitorarPrecos,
                 "Erro MonitorarPrecos: Unable to complete network request to host \"estacao\".", false, 2);
  shoot(QStringLiteral("desconectado"));

  station.Control().Pause();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  // Makes the folder itself with any missing parents, and also succeeds when it already exists.
  if (!folder.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "cannot make %s\n", argv[1]);
    return 1;
  }

  using vigilato::qt_shell::TFrmCaixaDialogo;
  bool ok = true;
  ok &= ShootMessage(folder, QStringLiteral("erro-curto"),
                     [](TFrmCaixaDialogo& d) { d.PreparaMessageERRO(QStringLiteral("Falha na conexão.")); });
  ok &= ShootMessage(folder, QStringLiteral("erro-alias"), [](TFrmCaixaDialogo& d) {
    d.PreparaMessageERRO(QStringLiteral("O Alias [VARADE3] não está configurado. Sessão não existe."));
  });
  ok &= ShootMessage(folder, QStringLiteral("erro-tres-linhas"), [](TFrmCaixaDialogo& d) {
    // The line breaks inside the text are what make this the three-line case.
    d.PreparaMessageERRO(QStringLiteral(
        "Não foi possível enviar os preços.\r\nO serviço não respondeu.\r\nTente novamente mais tarde."));
  });
  ok &= ShootMessage(folder, QStringLiteral("erro-visita"), [](TFrmCaixaDialogo& d) {
    d.PreparaMessageERROVisita(QStringLiteral("Erro inesperado. Chame o suporte."));
  });
  ok &= ShootMessage(folder, QStringLiteral("informacao"), [](TFrmCaixaDialogo& d) {
    d.PreparaMessageInformacao(QStringLiteral("Preços enviados."));
  });
  ok &= ShootMessage(folder, QStringLiteral("aviso"), [](TFrmCaixaDialogo& d) {
    d.PreparaShowMessage(QStringLiteral("Verifique o arquivo de configuração."));
  });
  ok &= ShootMessage(folder, QStringLiteral("sim-nao"), [](TFrmCaixaDialogo& d) {
    d.PreparaMessageSimNao(QStringLiteral("Deseja enviar os preços agora?"));
  });
  ok &= ShootMessage(folder, QStringLiteral("sim-nao-cancelar"), [](TFrmCaixaDialogo& d) {
    d.PreparaMessageSimNaoCancelar(QStringLiteral("Deseja salvar as alterações?"));
  });
  // These three build their own stations, so none depends on what another left behind.
  ok &= ShootConfiguration(folder);
  ok &= ShootDesktop(folder);
  ok &= ShootStatusStates(folder);
  // One failed picture is enough for exit code 1; wrong usage gives 2.
  return ok ? 0 : 1;
}
