#include "publish/modalidade_produto.h"

#include <gtest/gtest.h>

namespace vigilato {
namespace {

struct ModalidadeCase {
  const char* des_item;
  const char* des_produto;
  const char* expected;
};

TEST(ObtemModalidadeProduto, RulesInOrder) {
  const ModalidadeCase cases[] = {
      {"GASOLINA COMUM", "GASOLINA ADITIVADA", "GASOLINA_ADITIVADA"},
      {"Oleo Diesel S10", "", "DIESEL"},
      {"DIESEL S10 ADITIVADO", "", "DIESEL"},  // "ADITIVADO" is not "ADITIVADA"
      {"ÁLCOOL HIDRATADO", "", "OUTRO"},       // the accented letter does not match
      {"ALCOOL GEL 70", "", "ETANOL"},
      {"DIESEL", "GASOLINA", "DIESEL"},  // the first rule wins
      {"etanol aditivada", "", "ETANOL_ADITIVADA"},
      {"ETANOL HIDRATADO", "ALCOOL", "ETANOL"},
      {"BICO 3", "OLEO DIESEL S500", "DIESEL"},  // the tank's text counts too
      {"GASOLINA", "TANQUE ADITIVADA", "GASOLINA_ADITIVADA"},
      {"FILTRO ADITIVADA", "", "OUTRO"},  // no fuel word: the additive changes nothing
      {"", "", "OUTRO"},
      {"COCA COLA 2L", "", "OUTRO"},
      {"GASOLINAADITIVADA", "", "GASOLINA_ADITIVADA"},  // anywhere, not necessarily a separate word
      {"Gasolina Aditivada", "", "GASOLINA_ADITIVADA"},
  };
  for (const ModalidadeCase& c : cases) {
    EXPECT_EQ(ObtemModalidadeProduto(c.des_item, c.des_produto), c.expected)
        << '"' << c.des_item << "\" / \"" << c.des_produto << '"';
  }
}

}  // namespace
}  // namespace vigilato
