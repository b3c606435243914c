/*
 * Holds the dialog's lists and keeps each choice as an index into them, turning indexes back into
 * text when connecting, setting the working host or saving. The constructor fills the aliases,
 * Load then pre-selects from the stored settings, and the Pick methods change one selection each.
 * Hosts come from the connected database, so they are listed only after a connection and are
 * replaced when another alias is picked.
 */
#include "app/config_form.h"

#include <thread>
#include <utility>

#include "common/text.h"
#include "config/alias_file.h"
#include "config/sending_kind.h"
#include "data/database_module.h"

namespace vigilato {
namespace {

// Position of kTipoEnvioSubGrupos in TiposEnvio(); the two must change together.
constexpr int kSubGruposIndex = 3;

// The last item whose text, with a to z turned to upper case, equals `stored` exactly; the stored value
// itself is not converted.
int LastUpperCaseMatch(const std::vector<std::string>& items, const std::string& stored) {
  int match = ConfigForm::kNoSelection;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // With items "Caixa1" and "CAIXA1", a stored "CAIXA1" selects index 1, while a stored "Caixa1"
    // matches neither and leaves -1.
    if (UpperCaseAscii(items[i]) == stored) match = static_cast<int>(i);
  }
  return match;
}

int LastExactMatch(const std::vector<std::string>& items, const std::string& stored) {
  int match = ConfigForm::kNoSelection;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == stored) match = static_cast<int>(i);
  }
  return match;
}

bool InRange(int index, const std::vector<std::string>& items) {
  return index >= 0 && static_cast<std::size_t>(index) < items.size();
}

// kNoSelection gives an empty text, which CanConfirm takes as nothing chosen.
std::string TextAt(const std::vector<std::string>& items, int index) {
  return InRange(index, items) ? items[static_cast<std::size_t>(index)] : std::string();
}

}  // namespace

ConfigForm::ConfigForm(TDM& dm, const std::filesystem::path& alias_file, WorkingHostSetter set_working_host,
                       std::chrono::milliseconds wait_before_reconnect)
    : dm_(dm), set_working_host_(std::move(set_working_host)), wait_before_reconnect_(wait_before_reconnect) {
  ListaAliases(aliases_, alias_file);
}

const std::vector<std::string>& ConfigForm::TiposEnvio() {
  static const std::vector<std::string> tipos = {kTipoEnvioCombustivel, kTipoEnvioItem,
                                                 kTipoEnvioCombustivelEItem, kTipoEnvioSubGrupos};
  return tipos;
}

void ConfigForm::Load(const SettingsValues& stored) {
  selected_alias_ = LastUpperCaseMatch(aliases_, stored.AliasOrv);
  if (!aliases_.empty()) {
    // A connection already open is kept as it is, whatever alias was stored. If connecting throws,
    // the host, kind and subgroup text are not loaded.
    if (!dm_.Connected()) dm_.ConectaBD(TextAt(aliases_, selected_alias_));
    if (dm_.Connected()) AppendHosts();
  }
  // Must follow AppendHosts, as the match is sought in the list it fills.
  selected_host_ = LastUpperCaseMatch(hosts_, stored.HostClone);
  selected_tipo_ = LastExactMatch(TiposEnvio(), stored.TipoEnvio);
  sub_grupos_ = stored.SubGrupos;
}

void ConfigForm::PickAlias(int index) {
  if (!InRange(index, aliases_)) return;
  selected_alias_ = index;
  // Blocks the calling thread for the whole wait.
  std::this_thread::sleep_for(wait_before_reconnect_);
  dm_.ConectaBD(TextAt(aliases_, index));
  RefillHosts();
}

void ConfigForm::PickHost(int index) {
  if (!InRange(index, hosts_)) return;
  selected_host_ = index;
  if (set_working_host_) set_working_host_(TextAt(hosts_, index));
}

void ConfigForm::PickTipoEnvio(int index) {
  if (!InRange(index, TiposEnvio())) return;
  selected_tipo_ = index;
  // Only editing is switched off: the subgroup text is kept and still saved with another kind of
  // sending.
  sub_grupos_enabled_ = index == kSubGruposIndex;
}

void ConfigForm::RefillHosts() {
  hosts_.clear();
  selected_host_ = kNoSelection;
  if (dm_.Connected()) AppendHosts();
}

// Adds to the end without clearing: RefillHosts empties the list first, and Load expects it empty.
void ConfigForm::AppendHosts() {
  std::vector<std::string> hosts;
  dm_.ObtemListaHosts(hosts);
  hosts_.insert(hosts_.end(), hosts.begin(), hosts.end());
}

bool ConfigForm::CanConfirm() const {
  // Tests the texts, not the indexes, so a selected entry with an empty name is refused too.
  return !TextAt(hosts_, selected_host_).empty() && !TextAt(aliases_, selected_alias_).empty();
}

SettingsValues ConfigForm::Chosen() const {
  SettingsValues chosen;
  chosen.AliasOrv = TextAt(aliases_, selected_alias_);
  chosen.HostClone = TextAt(hosts_, selected_host_);
  chosen.TipoEnvio = TextAt(TiposEnvio(), selected_tipo_);
  chosen.SubGrupos = sub_grupos_;
  return chosen;
}

// Does not check CanConfirm itself; the caller has to ask first.
void ConfigForm::Save(TSettings& settings) const {
  settings.SetValues(Chosen());
  settings.SaveParams();
}

}  // namespace vigilato
