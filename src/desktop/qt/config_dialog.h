// The configuration dialog: the user picks the database alias, the station host, the kind of price
// sending and the subgroup filter. Picking an alias reconnects the database module at once and picking
// a host sets the worker's working host at once; the settings change only when the user confirms.
//
// The dialog uses the database module and the worker's working host while it is open, so whoever opens
// it holds the worker paused until it has closed.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <filesystem>
#include <functional>
#include <string>

#include "config/alias_file.h"
#include "config/settings.h"
#include "desktop/qt/qt_picture_widget.h"

namespace vigilato {

class TDM;

// Sets the worker's working host name (NomHostTrabalho).
using WorkingHostSetter = std::function<void(const std::string&)>;

class TFrmConfig : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 333;
  static constexpr int kClientHeight = 548;
  static constexpr int kWaitBeforeReconnectMs = 2000;

  TFrmConfig(TDM& dm, std::filesystem::path alias_file, WorkingHostSetter set_working_host,
             QWidget* parent = nullptr);

  // Empties the host list and fills it from the connected database, with nothing selected.
  void RefillHosts();

  // The components, top to bottom.
  PictureWidget* imgOrv;
  QLabel* lbl1;
  QComboBox* comboAlias;
  QLabel* lblHost;
  QComboBox* comboHosts;
  QLabel* Label1;
  QComboBox* CBTiposEnvio;
  QLabel* Label2;
  QPlainTextEdit* MemoSubGrupo;
  QFrame* Panel7;
  PictureWidget* ImgOK;
  PictureWidget* ImgCancel;

 private:
  void FormCreate();
  void comboAliasChange();
  void comboHostsChange();
  void CBTiposEnvioChange();
  void ImgOKClick();

  TDM& dm_;
  std::filesystem::path alias_file_;
  WorkingHostSetter set_working_host_;
};

// Runs the configuration dialog for `settings`: pre-selects the stored values (connecting the database
// when it is closed, to list the hosts), and when the user confirms, stores the four values and saves
// them. True exactly when the user confirmed. Errors of the first connection leave before the dialog
// is shown.
bool EditParams(TSettings& settings, TDM& dm, const WorkingHostSetter& set_working_host,
                const std::filesystem::path& alias_file = DefaultAliasFilePath());

// The editing callable for TSettings::SetEditDialog.
TSettings::EditDialog MakeConfigEditDialog(TDM& dm, WorkingHostSetter set_working_host,
                                           std::filesystem::path alias_file = DefaultAliasFilePath());

}  // namespace vigilato
