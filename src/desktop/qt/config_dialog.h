// The configuration dialog's view: draws the lists and selections of the configuration form
// (app/config_form.h) and forwards the user's picks to it. The dialog uses the database module and the
// worker's working host while it is open, so whoever opens it holds the worker paused until it has
// closed.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <filesystem>
#include <string>
#include <vector>

#include "app/config_form.h"
#include "app/desktop_program_options.h"
#include "config/alias_file.h"
#include "config/settings.h"
#include "desktop/qt/qt_picture_widget.h"

namespace vigilato {

class TDM;

}  // namespace vigilato

namespace vigilato::qt_shell {

class TFrmConfig : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 333;
  static constexpr int kClientHeight = 548;

  TFrmConfig(TDM& dm, const std::filesystem::path& alias_file, WorkingHostSetter set_working_host,
             QWidget* parent = nullptr);

  ConfigForm& Form() { return form_; }

  // Pre-selects the stored values (see ConfigForm::Load) and draws them.
  void Load(const SettingsValues& stored);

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
  void ShowForm();
  void ShowHosts();
  void comboAliasChange();
  void comboHostsChange();
  void CBTiposEnvioChange();
  void ImgOKClick();

  ConfigForm form_;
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

// The program's configuration dialog over the alias file `alias_file`, for the program's options;
// picking a host in it sets the worker's working host at once.
EditParamsFunction ConfigDialogEditParams(std::filesystem::path alias_file);

}  // namespace vigilato::qt_shell
