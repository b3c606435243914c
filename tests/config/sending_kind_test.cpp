// The kinds of sending, read from the setting's text: only the four texts name a kind, exactly.
#include "config/sending_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace vigilato {
namespace {

TEST(SendingKind, EachOfTheFourTextsNamesItsKindAndWhatItWatches) {
  struct Case {
    const char* text;
    SendingKind kind;
    bool fuels;
    bool items;
  };
  // Selected subgroups count as items and not as fuels, so code that asks IncludesItems covers
  // three of the four kinds.
  const Case cases[] = {
      {"Combustivel", SendingKind::kCombustivel, true, false},
      {"Item", SendingKind::kItem, false, true},
      {"Combustivel e Item", SendingKind::kCombustivelEItem, true, true},
      {"SubGrupos Selecionados", SendingKind::kSubGruposSelecionados, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<SendingKind> kind = ParseSendingKind(c.text);
    // An empty optional never equals a plain kind, so a text that was not recognised fails here.
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(IncludesFuels(kind), c.fuels);
    EXPECT_EQ(IncludesItems(kind), c.items);
  }
}

TEST(SendingKind, AnyOtherTextNamesNoKindAndWatchesNothing) {
  // Nothing is trimmed, and neither letter case nor accents are forgiven: "Item" with a blank in
  // front names no kind. The empty optional then goes to IncludesFuels and IncludesItems, which
  // have to answer false for it.
  for (const std::string text : {"", "combustivel", "ITEM", " Item", "Combustivel e Item ", "Combustível",
                                 "SubGrupos", "Combustivel e item"}) {
    SCOPED_TRACE(text);
    const std::optional<SendingKind> kind = ParseSendingKind(text);
    EXPECT_FALSE(kind.has_value());
    EXPECT_FALSE(IncludesFuels(kind));
    EXPECT_FALSE(IncludesItems(kind));
  }
}

}  // namespace
}  // namespace vigilato
