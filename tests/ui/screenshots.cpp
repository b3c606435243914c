// Renders the program's dialogs to PNG files for a look at them: error dialogs with a short and with a
// three-line message, the remote-support variant, the question dialogs, and the configuration dialog
// filled from a seeded station database. Run under a real display (scripts/screenshots uses Xvfb).
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>

#include "alias_section_writer.h"
#include "app/message_dialog.h"
#include "config/config_dialog.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "modal_watcher.h"
#include "support/recording_notifier.h"
#include "support/seeded_database.h"
#include "support/temp_folder.h"

namespace {

// Takes the picture by having the widget paint itself into a pixmap, so the window frame and
// anything lying over it stay out. QPixmap picks the format from the .png suffix. The result is
// printed either way and handed up, so that a failed write reaches the exit code.
bool Save(QWidget& widget, const QDir& folder, const QString& name) {
  const QString file = folder.filePath(name + QStringLiteral(".png"));
  const bool saved = widget.grab().save(file);
  std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
  return saved;
}

// Shows the dialog modally, lets it paint, grabs it and closes it.
bool ShootModal(QDialog& dialog, const QDir& folder, const QString& name) {
  // Stays false when the watcher gives up after ten seconds: it then rejects the dialog without
  // running the action, and the shot counts as failed.
  bool saved = false;
  // Set up before exec(), which blocks: the watcher's timer fires inside the event loop that
  // exec() runs. Comparing addresses accepts this very dialog and no other modal widget.
  vigilato::test::WhenModal([&dialog](QWidget* widget) { return widget == &dialog; },
                            [&](QWidget* widget) {
                              // Keeps events running for 300 ms, so pending layout and paint
                              // events are handled before the grab; a plain sleep would hold them
                              // back.
                              QTest::qWait(300);
                              saved = Save(*widget, folder, name);
                              // Ends the exec() below, which would otherwise go on waiting for a
                              // user.
                              qobject_cast<QDialog*>(widget)->reject();
                            });
  dialog.exec();
  return saved;
}

bool ShootMessage(const QDir& folder, const QString& name,
                  const std::function<void(vigilato::TFrmCaixaDialogo&)>& prepare) {
  vigilato::TFrmCaixaDialogo dialog;
  // Runs before the dialog is shown, so the text is in place for the first paint. Each call has a
  // dialog of its own, and nothing carries over from one picture to the next.
  prepare(dialog);
  return ShootModal(dialog, folder, name);
}

// The configuration dialog as EditParams opens it for a station with two aliases and two hosts.
bool ShootConfiguration(const QDir& folder) {
  vigilato::testing::RecordingNotifier quiet;
  vigilato::testing::SeededDatabase station;
  station.Execute(
      "insert into tab_parametro_host (cod_parametro, nom_host, val_parametro) values (1, 'PISTA02', 'x')");
  // The added alias points at the station's own database and is written before the TDM below is
  // given the file.
  vigilato::WriteAliasSection(
      station.AliasFile(), {"VARADE3", "Firebird", station.DatabasePath().string(), "SYSDBA", "masterkey"});
  vigilato::TDM dm(station.AliasFile());
  vigilato::TSettings settings(station.Folder() / "Vigilato.ini");
  settings.SetValues({"VARADE3", station.HostName(), vigilato::kTipoEnvioSubGrupos, "BEBIDAS;LUBRIFICANTES"});
  settings.SaveParams();

  bool saved = false;
  // EditParams makes its dialog itself, so there is no address to compare as in ShootModal; the
  // class identifies it instead.
  vigilato::test::WhenModalOf<vigilato::TFrmConfig>([&](vigilato::TFrmConfig* dialog) {
    QTest::qWait(300);
    saved = Save(*dialog, folder, QStringLiteral("configuracao"));
    dialog->reject();
  });
  vigilato::EditParams(settings, dm, {}, station.AliasFile());
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  // Makes the folder itself with any missing parents, and succeeds when it already exists.
  if (!folder.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "cannot make %s\n", argv[1]);
    return 1;
  }

  using vigilato::TFrmCaixaDialogo;
  bool ok = true;
  // Unlike &&, &= always evaluates its right side: after one failed picture the others are still
  // taken, while ok stays false to the end.
  ok &= ShootMessage(folder, QStringLiteral("erro-curto"),
                     [](TFrmCaixaDialogo& d) { d.PreparaMessageERRO(QStringLiteral("Falha na conexão.")); });
  ok &= ShootMessage(folder, QStringLiteral("erro-alias"), [](TFrmCaixaDialogo& d) {
    d.PreparaMessageERRO(QStringLiteral("O Alias [VARADE3] não está configurado. Sessão não existe."));
  });
  ok &= ShootMessage(folder, QStringLiteral("erro-tres-linhas"), [](TFrmCaixaDialogo& d) {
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
  ok &= ShootConfiguration(folder);
  return ok ? 0 : 1;
}
