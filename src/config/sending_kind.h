// The kinds of sending (the setting TipoEnvio): which prices the worker watches and sends. The
// settings file keeps the text as the user chose it; the worker reads it here, into one of four kinds.
#pragma once

#include <optional>
#include <string_view>

namespace vigilato {

inline constexpr const char* kTipoEnvioCombustivel = "Combustivel";
inline constexpr const char* kTipoEnvioItem = "Item";
inline constexpr const char* kTipoEnvioCombustivelEItem = "Combustivel e Item";
inline constexpr const char* kTipoEnvioSubGrupos = "SubGrupos Selecionados";

enum class SendingKind {
  kCombustivel,           // the fuels
  kItem,                  // every item (fuels among them, as items)
  kCombustivelEItem,      // both
  kSubGruposSelecionados  // the items of the subgroups named in the settings (all when none is)
};

// The kind the text names, exactly as above (case and spaces count); none for any other text, under
// which nothing is watched and no fuel is sent.
std::optional<SendingKind> ParseSendingKind(std::string_view tipo_envio);

// The fuels (by nozzle): under "Combustivel" and "Combustivel e Item".
bool IncludesFuels(std::optional<SendingKind> kind);
// The items: under "Item", "Combustivel e Item" and "SubGrupos Selecionados".
bool IncludesItems(std::optional<SendingKind> kind);

}  // namespace vigilato
