#include "desktop/qt/config_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "common/text.h"
#include "config/alias_file.h"
#include "data/database_module.h"

// Resources of a static library are registered by hand; the call must stand outside any namespace.
static void RegisterConfigPictures() { Q_INIT_RESOURCE(config_pictures); }

namespace vigilato {
namespace {

constexpr int kMargin = 8;
constexpr int kFieldWidth = TFrmConfig::kClientWidth - 2 * kMargin;
constexpr int kSubGruposIndex = 3;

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
std::string FromQt(const QString& text) { return text.toStdString(); }

// Selects the last item whose text, with a to z turned to upper case, equals `stored` exactly; the
// stored value itself is not converted. Nothing is selected when no item matches.
void SelectUpperCaseMatch(QComboBox& list, const std::string& stored) {
  int match = -1;
  for (int i = 0; i < list.count(); ++i) {
    if (UpperCaseAscii(FromQt(list.itemText(i))) == stored) match = i;
  }
  list.setCurrentIndex(match);
}

void SelectExactMatch(QComboBox& list, const std::string& stored) {
  int match = -1;
  for (int i = 0; i < list.count(); ++i) {
    if (FromQt(list.itemText(i)) == stored) match = i;
  }
  list.setCurrentIndex(match);
}

// Appends the station's hosts to the list and leaves nothing selected (a list that gets its first item
// selects it by itself).
void AppendHosts(TDM& dm, QComboBox& list) {
  std::vector<std::string> hosts;
  dm.ObtemListaHosts(hosts);
  const int selected = list.currentIndex();
  for (const std::string& host : hosts) list.addItem(ToQt(host));
  list.setCurrentIndex(selected);
}

}  // namespace

TFrmConfig::TFrmConfig(TDM& dm, std::filesystem::path alias_file, WorkingHostSetter set_working_host,
                       QWidget* parent)
    : QDialog(parent),
      dm_(dm),
      alias_file_(std::move(alias_file)),
      set_working_host_(std::move(set_working_host)) {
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
  CBTiposEnvio->addItems({QString::fromLatin1(kTipoEnvioCombustivel), QString::fromLatin1(kTipoEnvioItem),
                          QString::fromLatin1(kTipoEnvioCombustivelEItem),
                          QString::fromLatin1(kTipoEnvioSubGrupos)});
  CBTiposEnvio->setCurrentIndex(-1);
  Label2 = MakeCaption(QStringLiteral("Filtrar SubGrupos(separar com ; \"ponto e virgula\")"), 320, this);
  MemoSubGrupo = new QPlainTextEdit(this);
  MemoSubGrupo->setGeometry(14, 336, 305, 89);

  Panel7 = new QFrame(this);
  Panel7->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  QPalette grey = Panel7->palette();
  grey.setColor(QPalette::Window, QColor(205, 205, 205));
  Panel7->setPalette(grey);
  Panel7->setAutoFillBackground(true);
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
  connect(ImgOK, &PictureWidget::clicked, this, &TFrmConfig::ImgOKClick);
  // The cancel picture does what the user expects of it: it closes the dialog as cancelled.
  connect(ImgCancel, &PictureWidget::clicked, this, &QDialog::reject);

  FormCreate();
}

void TFrmConfig::FormCreate() {
  std::vector<std::string> aliases;
  ListaAliases(aliases, alias_file_);
  for (const std::string& alias : aliases) comboAlias->addItem(ToQt(alias));
  comboAlias->setCurrentIndex(-1);
}

void TFrmConfig::RefillHosts() {
  comboHosts->clear();
  if (dm_.Connected()) AppendHosts(dm_, *comboHosts);
}

// The wait gives the station's own programs a moment before the connection is closed and reopened.
// A failed connection is reported like any error of a window handler, and the host list is left as
// it was.
void TFrmConfig::comboAliasChange() {
  std::this_thread::sleep_for(std::chrono::milliseconds(kWaitBeforeReconnectMs));
  try {
    dm_.ConectaBD(FromQt(comboAlias->currentText()));
  } catch (const std::exception& error) {
    QMessageBox::critical(this, QApplication::applicationDisplayName(), QString::fromStdString(error.what()));
    return;
  }
  RefillHosts();
}

void TFrmConfig::comboHostsChange() {
  if (set_working_host_) set_working_host_(FromQt(comboHosts->currentText()));
}

void TFrmConfig::CBTiposEnvioChange() {
  MemoSubGrupo->setEnabled(CBTiposEnvio->currentIndex() == kSubGruposIndex);
}

void TFrmConfig::ImgOKClick() {
  if (!comboHosts->currentText().isEmpty() && !comboAlias->currentText().isEmpty()) {
    accept();
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                  QStringLiteral("Dados inválidos!"), QMessageBox::Ok, this);
  box.exec();
}

bool EditParams(TSettings& settings, TDM& dm, const WorkingHostSetter& set_working_host,
                const std::filesystem::path& alias_file) {
  const SettingsValues stored = settings.Values();
  const auto dialog = std::make_unique<TFrmConfig>(dm, alias_file, set_working_host);

  SelectUpperCaseMatch(*dialog->comboAlias, stored.AliasOrv);
  if (dialog->comboAlias->count() > 0) {
    if (!dm.Connected()) dm.ConectaBD(FromQt(dialog->comboAlias->currentText()));
    if (dm.Connected()) AppendHosts(dm, *dialog->comboHosts);
  }
  SelectUpperCaseMatch(*dialog->comboHosts, stored.HostClone);
  SelectExactMatch(*dialog->CBTiposEnvio, stored.TipoEnvio);
  dialog->MemoSubGrupo->setPlainText(ToQt(stored.SubGrupos));

  if (dialog->exec() != QDialog::Accepted) return false;

  SettingsValues chosen;
  chosen.AliasOrv = FromQt(dialog->comboAlias->currentText());
  chosen.HostClone = FromQt(dialog->comboHosts->currentText());
  chosen.TipoEnvio = FromQt(dialog->CBTiposEnvio->currentText());
  chosen.SubGrupos = FromQt(dialog->MemoSubGrupo->toPlainText());
  settings.SetValues(chosen);
  settings.SaveParams();
  return true;
}

TSettings::EditDialog MakeConfigEditDialog(TDM& dm, WorkingHostSetter set_working_host,
                                           std::filesystem::path alias_file) {
  return [&dm, set_working_host = std::move(set_working_host), alias_file = std::move(alias_file)](
             TSettings& settings) { return EditParams(settings, dm, set_working_host, alias_file); };
}

}  // namespace vigilato
