/*
 * Keeps the program's settings in memory behind a mutex and moves them to and from one section of
 * an INI file. Loading and saving work on a whole copy of the values, so the lock is held just for
 * the copy and not during file access. Changes made through the setters stay in memory until
 * SaveParams writes them.
 */
#include "config/settings.h"

#include "platform/app_paths.h"
#include "platform/ini_file.h"

namespace vigilato {
namespace {

constexpr const char* kSection = "Geral";

}  // namespace

// Subgroup names typed on several lines: each line break becomes the ";" that already separates names,
// so no name after the first line is lost to the one-line values of the file.
std::string JoinLinesWithSemicolons(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += ';';
      // Takes "\r\n" as one break: "A\r\nB" gives "A;B", while "A\n\nB" has two breaks and gives
      // "A;;B".
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

TSettings::TSettings(std::filesystem::path settings_file_name, EditDialog edit_dialog)
    : FSettingsFileName(std::move(settings_file_name)), edit_dialog_(std::move(edit_dialog)) {
  // Loading comes before the dialog, so on a first start without a file the dialog opens on the
  // default values. Its result is not looked at here: construction completes even when the user
  // cancels.
  const bool exists = std::filesystem::exists(FSettingsFileName);
  LoadParams();
  if (!exists) EditParams();
}

std::filesystem::path TSettings::DefaultFileName() { return SettingsFolder() / "Vigilato.ini"; }

void TSettings::LoadParams() {
  const IniFile file(FSettingsFileName);
  // A key missing from the file takes the default of a fresh SettingsValues, not the value held in
  // memory before the load.
  const SettingsValues defaults;
  SettingsValues loaded;
  loaded.AliasOrv = file.ReadString(kSection, "Alias", defaults.AliasOrv);
  loaded.HostClone = file.ReadString(kSection, "HostClone", defaults.HostClone);
  loaded.TipoEnvio = file.ReadString(kSection, "TipoEnvio", defaults.TipoEnvio);
  loaded.SubGrupos = file.ReadString(kSection, "SubGrupo", defaults.SubGrupos);
  // All four go in under one lock, so another thread sees either the old set or the new one.
  SetValues(loaded);
}

void TSettings::SaveParams() {
  // One copy taken under the lock, so the four values written belong together even if another
  // thread changes them meanwhile.
  const SettingsValues values = Values();
  // One replacement of the file for the four: a failure leaves the old four, never a new alias with
  // the old host.
  IniFile(FSettingsFileName)
      .WriteStrings(kSection, {{"Alias", values.AliasOrv},
                               {"HostClone", values.HostClone},
                               {"TipoEnvio", values.TipoEnvio},
                               {"SubGrupo", JoinLinesWithSemicolons(values.SubGrupos)}});
}

bool TSettings::EditParams() {
  // The dialog is copied under the lock but called without it. It receives this object, and its
  // getters and setters take the same lock; holding it here would also block other threads for as
  // long as the dialog is open.
  EditDialog dialog;
  {
    const std::lock_guard guard(lock_);
    dialog = edit_dialog_;
  }
  // With no dialog set nothing is edited, and the answer is false.
  return dialog ? dialog(*this) : false;
}

void TSettings::SetEditDialog(EditDialog edit_dialog) {
  const std::lock_guard guard(lock_);
  edit_dialog_ = std::move(edit_dialog);
}

SettingsValues TSettings::Values() const {
  const std::lock_guard guard(lock_);
  return values_;
}

void TSettings::SetValues(const SettingsValues& values) {
  const std::lock_guard guard(lock_);
  values_ = values;
}

// Defines a getter and a setter that each lock for one value alone. Two getter calls in a row may
// straddle a change by another thread; code that needs matching values takes them from Values().
#define VIGILATO_SETTINGS_PROPERTY(Name)         \
  std::string TSettings::Name() const {          \
    const std::lock_guard guard(lock_);          \
    return values_.Name;                         \
  }                                              \
  void TSettings::Set##Name(std::string value) { \
    const std::lock_guard guard(lock_);          \
    values_.Name = std::move(value);             \
  }

// The argument names both the accessor and the SettingsValues member, so the two must be spelt
// alike.
VIGILATO_SETTINGS_PROPERTY(AliasOrv)
VIGILATO_SETTINGS_PROPERTY(HostClone)
VIGILATO_SETTINGS_PROPERTY(TipoEnvio)
VIGILATO_SETTINGS_PROPERTY(SubGrupos)

#undef VIGILATO_SETTINGS_PROPERTY

}  // namespace vigilato
