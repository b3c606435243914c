// The price service's replies, as any bytes: reading one either fills the list or raises AbastixError,
// and what was read always goes out again as a request body that is valid JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "publish/abastix_error.h"
#include "publish/abastix_messages.h"

namespace {

void CheckProductList(std::string_view reply) {
  vigilato::TListaProdutoResponse read;
  try {
    vigilato::CarregaListaProdutoResponse(reply, read);
  } catch (const vigilato::AbastixError&) {
    return;
  }
  vigilato::TListaProdutoRequest resent;
  for (std::size_t i = 0; i < read.Count(); ++i) resent.New() = read.GetItem(i);
  const std::string body = vigilato::MontaJsonListaProduto(resent, "token", "77");
  const auto parsed = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array() || parsed.size() != read.Count()) std::abort();
}

void CheckValidationCodeList(std::string_view reply) {
  vigilato::TListaValidarCodigoResponse read;
  try {
    vigilato::CarregaListaValidarCodigoResponse(reply, read);
  } catch (const vigilato::AbastixError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  CheckProductList(reply);
  CheckValidationCodeList(reply);
  return 0;
}
