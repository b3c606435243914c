// The rules of the configuration dialog, with no UI toolkit: the lists it offers, what it pre-selects,
// what picking an alias, a host or a kind of sending does, when confirming is refused, and what
// confirming saves. The shell draws the lists and selections and forwards the user's picks.
//
// Picking an alias reconnects the database module at once (after a short wait) and picking a host sets
// the worker's working host at once; the settings change only when the user confirms. The form uses
// the database module while the dialog is open, so whoever opens it holds the worker paused.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"

namespace vigilato {

class TDM;

// Sets the worker's working host name (NomHostTrabalho).
using WorkingHostSetter = std::function<void(const std::string&)>;

class ConfigForm {
 public:
  static constexpr int kNoSelection = -1;
  // The wait gives the station's own programs a moment before the connection is closed and reopened.
  static constexpr std::chrono::milliseconds kWaitBeforeReconnect{2000};
  // Shown when the user confirms without an alias or a host.
  static constexpr const char* kDadosInvalidos = "Dados inválidos!";

  // The aliases are read from `alias_file` at once, nothing selected.
  ConfigForm(TDM& dm, const std::filesystem::path& alias_file, WorkingHostSetter set_working_host,
             std::chrono::milliseconds wait_before_reconnect = kWaitBeforeReconnect);

  const std::vector<std::string>& Aliases() const { return aliases_; }
  const std::vector<std::string>& Hosts() const { return hosts_; }
  static const std::vector<std::string>& TiposEnvio();
  int SelectedAlias() const { return selected_alias_; }
  int SelectedHost() const { return selected_host_; }
  int SelectedTipoEnvio() const { return selected_tipo_; }
  const std::string& SubGrupos() const { return sub_grupos_; }
  // The subgroup filter is editable until the user picks a kind of sending, then only for
  // "SubGrupos Selecionados".
  bool SubGruposEnabled() const { return sub_grupos_enabled_; }

  // Pre-selects the stored values: the alias and the host whose text in upper case (a to z) equals the
  // stored value, the kind of sending that equals it exactly, the subgroup text as stored. With aliases
  // offered, a closed database is connected first to list the hosts; its error passes on.
  void Load(const SettingsValues& stored);

  // The user's picks. PickAlias waits, connects the picked alias and lists its hosts, nothing selected;
  // a failed connection passes on and leaves the host list as it was.
  void PickAlias(int index);
  void PickHost(int index);
  void PickTipoEnvio(int index);
  void EditSubGrupos(std::string text) { sub_grupos_ = std::move(text); }

  // Empties the host list and fills it from the connected database, nothing selected.
  void RefillHosts();

  // Confirming needs an alias and a host; otherwise the dialog says kDadosInvalidos and stays open.
  bool CanConfirm() const;
  // The values confirming stores (an empty text where nothing is selected).
  SettingsValues Chosen() const;
  // Stores the chosen values in `settings` and saves them to its file.
  void Save(TSettings& settings) const;

 private:
  void AppendHosts();

  TDM& dm_;
  WorkingHostSetter set_working_host_;
  std::chrono::milliseconds wait_before_reconnect_;
  std::vector<std::string> aliases_;
  std::vector<std::string> hosts_;
  int selected_alias_ = kNoSelection;
  int selected_host_ = kNoSelection;
  int selected_tipo_ = kNoSelection;
  std::string sub_grupos_;
  bool sub_grupos_enabled_ = true;
};

}  // namespace vigilato
