// The four user settings and their file, Vigilato.ini beside the executable (section Geral).
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "config/sending_kind.h"

namespace vigilato {

// Subgroup names typed on several lines: each line break (CR LF, LF or CR) becomes the ";" that already
// separates names. The file stores them so, and the detection pass reads them so, so the names mean the
// same before and after a restart.
std::string JoinLinesWithSemicolons(std::string_view text);

// One consistent set of the four values.
struct SettingsValues {
  std::string AliasOrv = "VARADE3";
  std::string HostClone;
  std::string TipoEnvio = kTipoEnvioCombustivel;
  std::string SubGrupos;

  friend bool operator==(const SettingsValues&, const SettingsValues&) = default;
};

class TSettings {
 public:
  // The configuration dialog, supplied by the desktop layer: it edits the settings and returns true when
  // the user confirmed (the values then already hold the dialog's choices and have been saved).
  using EditDialog = std::function<bool(TSettings&)>;

  // Create: loads the file; when it does not exist yet, loads the defaults and runs the dialog.
  explicit TSettings(std::filesystem::path settings_file_name = DefaultFileName(),
                     EditDialog edit_dialog = {});

  // The settings file beside the executable.
  static std::filesystem::path DefaultFileName();

  void LoadParams();
  // Writes the four keys in one replacement of the file, keeping its other lines. Throws IniWriteError
  // "Unable to write to <file>" when the file cannot be written; the file then stays as it was.
  void SaveParams();
  // Runs the dialog; false when there is none or the user cancelled.
  bool EditParams();
  void SetEditDialog(EditDialog edit_dialog);

  // Every accessor takes the lock, so a reader on the worker never sees a half-replaced value; Values()
  // gives the four of them as one consistent set.
  SettingsValues Values() const;
  void SetValues(const SettingsValues& values);

  std::string AliasOrv() const;
  std::string HostClone() const;
  std::string TipoEnvio() const;
  std::string SubGrupos() const;
  void SetAliasOrv(std::string value);
  void SetHostClone(std::string value);
  void SetTipoEnvio(std::string value);
  void SetSubGrupos(std::string value);

  const std::filesystem::path& SettingsFileName() const { return FSettingsFileName; }

 private:
  mutable std::mutex lock_;
  SettingsValues values_;
  std::filesystem::path FSettingsFileName;
  EditDialog edit_dialog_;
};

}  // namespace vigilato
