/*
 * Maps the text of the sending setting to a kind by an exact table lookup, and answers which price
 * groups a kind covers. An unknown text becomes an empty optional, which both questions accept.
 */
#include "config/sending_kind.h"

#include <array>
#include <utility>

namespace vigilato {

std::optional<SendingKind> ParseSendingKind(std::string_view tipo_envio) {
  static constexpr std::array<std::pair<const char*, SendingKind>, 4> kKinds = {{
      {kTipoEnvioCombustivel, SendingKind::kCombustivel},
      {kTipoEnvioItem, SendingKind::kItem},
      {kTipoEnvioCombustivelEItem, SendingKind::kCombustivelEItem},
      {kTipoEnvioSubGrupos, SendingKind::kSubGruposSelecionados},
  }};
  for (const auto& [text, kind] : kKinds) {
    // Compares the characters, not the pointers, since the left side is a string view.
    if (tipo_envio == text) return kind;
  }
  return std::nullopt;
}

bool IncludesFuels(std::optional<SendingKind> kind) {
  // An empty optional equals none of the kinds, so an unknown setting gives false here and in
  // IncludesItems.
  return kind == SendingKind::kCombustivel || kind == SendingKind::kCombustivelEItem;
}

bool IncludesItems(std::optional<SendingKind> kind) {
  return kind == SendingKind::kItem || kind == SendingKind::kCombustivelEItem ||
         kind == SendingKind::kSubGruposSelecionados;
}

}  // namespace vigilato
