/*
 * Builds the configuration window at fixed pixel positions and keeps it in step with a ConfigForm,
 * which holds the lists and the selections. ShowForm and ShowHosts draw the form's state into the
 * widgets; the handlers carry the user's picks back as an index or a text. EditParams runs one
 * round: load the stored values, show the dialog modally, and save through the form only on
 * acceptance. The two functions at the end wrap that round as callables.
 */
#include "desktop/qt/config_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "app/worker_connection.h"

// Resources of a static library are registered by hand; the call must stand outside any namespace.
static void RegisterConfigPictures() { Q_INIT_RESOURCE(config_pictures); }

namespace vigilato::qt_shell {
namespace {

constexpr int kMargin = 8;
// 333 - 2 * 8 = 317 pixels, which leaves the same margin on both sides.
constexpr int kFieldWidth = TFrmConfig::kClientWidth - 2 * kMargin;

QLabel* MakeCaption(const QString& text, int top, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font(QStringLiteral("Arial"), 8);
  font.setBold(true);
  label->setFont(font);
  label->adjustSize();
  label->move(kMargin, top);
  return label;
}

QComboBox* MakeList(int top, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setEditable(false);
  list->setGeometry(kMargin, top, kFieldWidth, list->sizeHint().height());
  return list;
}

QString ToQt(const std::string& text) { return QString::fromStdString(text); }

// Replaces the whole content, so it can run again at any time; a `selected` of -1 leaves nothing
// chosen.
void ShowList(QComboBox& list, const std::vector<std::string>& items, int selected) {
  list.clear();
  for (const std::string& item : items) list.addItem(ToQt(item));
  // A list that gets its first item selects it by itself; the form's selection holds.
  list.setCurrentIndex(selected);
}

}  // namespace

TFrmConfig::TFrmConfig(TDM& dm, const std::filesystem::path& alias_file, WorkingHostSetter set_working_host,
                       QWidget* parent)
    : QDialog(parent), form_(dm, alias_file, std::move(set_working_host)) {
  // The ":/config/" paths below resolve only once the library's resources are registered, so this
  // comes before any picture is made.
  RegisterConfigPictures();
  setWindowTitle(QStringLiteral("Configurações Primarias"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setFixedSize(kClientWidth, kClientHeight);

  imgOrv =
      new PictureWidget(QStringLiteral(":/config/banner.svg"), PictureWidget::Placement::Stretched, this);
  imgOrv->setGeometry(2, 2, 328, 160);

  lbl1 = MakeCaption(QStringLiteral("Aliase do Banco de Dados:"), 170, this);
  comboAlias = MakeList(186, this);
  lblHost = MakeCaption(QStringLiteral("Host para obtenção dos dados Abastix"), 220, this);
  comboHosts = MakeList(236, this);
  Label1 = MakeCaption(QStringLiteral("Tipo do Envio de Preços"), 270, this);
  CBTiposEnvio = MakeList(286, this);
  Label2 = MakeCaption(QStringLiteral("Filtrar SubGrupos(separar com ; \"ponto e virgula\")"), 320, this);
  MemoSubGrupo = new QPlainTextEdit(this);
  MemoSubGrupo->setGeometry(14, 336, 305, 89);

  Panel7 = new QFrame(this);
  Panel7->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  QPalette grey = Panel7->palette();
  grey.setColor(QPalette::Window, QColor(205, 205, 205));
  Panel7->setPalette(grey);
  Panel7->setAutoFillBackground(true);
  // The panel takes the remaining 548 - 438 = 110 pixels. The two pictures are its children, so
  // their positions count from its corner: they end at 17 + 76 = 93.
  Panel7->setGeometry(0, 438, kClientWidth, kClientHeight - 438);
  ImgOK = new PictureWidget(QStringLiteral(":/config/confirmar.svg"), PictureWidget::Placement::Stretched,
                            Panel7);
  ImgOK->setGeometry(50, 17, 105, 76);
  ImgCancel =
      new PictureWidget(QStringLiteral(":/config/cancelar.svg"), PictureWidget::Placement::Stretched, Panel7);
  ImgCancel->setGeometry(178, 17, 105, 76);
  for (PictureWidget* picture : {ImgOK, ImgCancel}) picture->setCursor(Qt::PointingHandCursor);

  // Only the user's choices run the handlers; selections made from code do not.
  connect(comboAlias, &QComboBox::activated, this, &TFrmConfig::comboAliasChange);
  connect(comboHosts, &QComboBox::activated, this, &TFrmConfig::comboHostsChange);
  connect(CBTiposEnvio, &QComboBox::activated, this, &TFrmConfig::CBTiposEnvioChange);
  // Unlike activated, textChanged also fires when code sets the text, so a setPlainText in
  // ShowForm comes back to the form as an edit.
  connect(MemoSubGrupo, &QPlainTextEdit::textChanged, this,
          [this] { form_.EditSubGrupos(MemoSubGrupo->toPlainText().toStdString()); });
  connect(ImgOK, &PictureWidget::clicked, this, &TFrmConfig::ImgOKClick);
  // The cancel picture does what the user expects of it: it closes the dialog as cancelled.
  connect(ImgCancel, &PictureWidget::clicked, this, &QDialog::reject);

  ShowForm();
}

void TFrmConfig::ShowForm() {
  ShowList(*comboAlias, form_.Aliases(), form_.SelectedAlias());
  ShowHosts();
  ShowList(*CBTiposEnvio, ConfigForm::TiposEnvio(), form_.SelectedTipoEnvio());
  // Equal text is not set again: that would send the form an edit it already holds and reset the
  // cursor and the undo history.
  if (MemoSubGrupo->toPlainText() != ToQt(form_.SubGrupos()))
    MemoSubGrupo->setPlainText(ToQt(form_.SubGrupos()));
  MemoSubGrupo->setEnabled(form_.SubGruposEnabled());
}

// Apart from ShowForm, so that a new alias redraws the hosts and leaves the other fields alone.
void TFrmConfig::ShowHosts() { ShowList(*comboHosts, form_.Hosts(), form_.SelectedHost()); }

void TFrmConfig::Load(const SettingsValues& stored) {
  form_.Load(stored);
  ShowForm();
}

void TFrmConfig::RefillHosts() {
  form_.RefillHosts();
  ShowHosts();
}

// A failed connection is reported like any error of a window handler, and the host list is left as
// it was.
void TFrmConfig::comboAliasChange() {
  // Qt does not support exceptions that leave a slot, so the error has to end here.
  try {
    form_.PickAlias(comboAlias->currentIndex());
  } catch (const std::exception& error) {
    QMessageBox::critical(this, QApplication::applicationDisplayName(), QString::fromStdString(error.what()));
    return;
  }
  ShowHosts();
}

void TFrmConfig::comboHostsChange() { form_.PickHost(comboHosts->currentIndex()); }

void TFrmConfig::CBTiposEnvioChange() {
  form_.PickTipoEnvio(CBTiposEnvio->currentIndex());
  MemoSubGrupo->setEnabled(form_.SubGruposEnabled());
}

void TFrmConfig::ImgOKClick() {
  // accept() ends exec() with Accepted, the one result on which EditParams saves. Otherwise the
  // message is shown and the dialog stays open with the user's entries.
  if (form_.CanConfirm()) {
    accept();
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                  QString::fromUtf8(ConfigForm::kDadosInvalidos), QMessageBox::Ok, this);
  box.exec();
}

bool EditParams(TSettings& settings, TDM& dm, const WorkingHostSetter& set_working_host,
                const std::filesystem::path& alias_file) {
  const auto dialog = std::make_unique<TFrmConfig>(dm, alias_file, set_working_host);
  dialog->Load(settings.Values());
  if (dialog->exec() != QDialog::Accepted) return false;
  dialog->Form().Save(settings);
  return true;
}

TSettings::EditDialog MakeConfigEditDialog(TDM& dm, WorkingHostSetter set_working_host,
                                           std::filesystem::path alias_file) {
  // The database module is held by reference and must outlive the callable; the setter and the
  // path are owned by it.
  return [&dm, set_working_host = std::move(set_working_host), alias_file = std::move(alias_file)](
             TSettings& settings) { return EditParams(settings, dm, set_working_host, alias_file); };
}

EditParamsFunction ConfigDialogEditParams(std::filesystem::path alias_file) {
  // The worker comes with each call, so its setter is made anew each time; only the path is kept.
  return [alias_file = std::move(alias_file)](TSettings& settings, TDM& dm, TThreadMonitoraPreco* worker) {
    return EditParams(settings, dm, WorkingHostSetterFor(worker), alias_file);
  };
}

}  // namespace vigilato::qt_shell
