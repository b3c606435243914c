/*
 * Turns a request body into the reply of the simulated service, keeping no state of its own. Each
 * Answer function parses without exceptions, checks the top-level JSON type and builds its reply
 * from members read through MemberText and MemberNumber, which fall back to empty text or 0
 * instead of failing. Unparsable text or a wrong top-level type therefore gives a 400, while a
 * missing or odd member inside an entry does not.
 */
#include "sim_replies.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vigilato {
namespace {

constexpr double kDiscountPerUnit = 0.10;

ServiceReply BadRequest(const std::string& message) {
  ServiceReply reply;
  reply.status = 400;
  reply.body = {{"status", 400}, {"mensagem", message}};
  return reply;
}

nlohmann::json ParseLeniently(const std::string& body) {
  // On malformed text the parser returns a discarded value, for which is_array() and is_object()
  // are both false, so callers catch it with their ordinary type check.
  return nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
}

// Prices of the simulated sale, kept to the four decimals that money has at the station.
double RoundToTenThousandths(double value) { return std::round(value * 10000.0) / 10000.0; }

ReceivedProduct ProductFrom(const nlohmann::json& entry) {
  ReceivedProduct product;
  product.identificadorExternoProduto = MemberText(entry, "identificadorExternoProduto");
  product.descricaoProduto = MemberText(entry, "descricaoProduto");
  product.modalidadeProduto = MemberText(entry, "modalidadeProduto");
  product.status = MemberText(entry, "status");
  product.ncm = MemberText(entry, "ncm");
  product.codigoBarras = MemberText(entry, "codigoBarras");
  product.valor = MemberNumber(entry, "valor");
  product.tokenIntegracao = MemberText(entry, "tokenIntegracao");
  product.codigoEmpresa = MemberText(entry, "codigoEmpresa");
  return product;
}

nlohmann::ordered_json ProductReplyEntry(const ReceivedProduct& product) {
  return {{"identificadorExternoProduto", product.identificadorExternoProduto},
          {"descricaoProduto", product.descricaoProduto},
          {"status", product.status},
          {"ncm", product.ncm},
          {"codigoBarras", product.codigoBarras},
          {"valor", product.valor}};
}

nlohmann::ordered_json ValidationReplyEntry(const nlohmann::json& entry, std::uint64_t key_number) {
  const double unit_price = MemberNumber(entry, "valorVenda");
  const double quantity = MemberNumber(entry, "quantidade");
  // The discount stops at the price itself. At 5.89 for 20 units, discounted is 5.79, the total
  // discount 2.00 and the sale 115.80; at a price of 0.05, discounted is 0 and the discount per
  // unit 0.05.
  const double discounted = RoundToTenThousandths(std::max(0.0, unit_price - kDiscountPerUnit));
  const std::string code = MemberText(entry, "codigoValidacao");
  return {{"codigoValidacao", code},
          {"nomeCliente", "Cliente Simulado"},
          {"chaveAutenticacao", "SIM-" + std::to_string(key_number) + "-" + code},
          {"identificadorExternoProduto", MemberText(entry, "identificadorExternoProduto")},
          {"valorPorUnidade", unit_price},
          {"valorPorUnidadeDesconto", discounted},
          {"valorDescontoTotal", RoundToTenThousandths((unit_price - discounted) * quantity)},
          {"valorVendaTotal", RoundToTenThousandths(discounted * quantity)},
          {"quantidade", quantity}};
}

}  // namespace

std::string MemberText(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number() || found->is_boolean()) return found->dump();
  return {};
}

double MemberNumber(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) return 0.0;
  if (found->is_number()) return found->get<double>();
  if (found->is_string()) {
    const std::string& text = found->get_ref<const std::string&>();
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so the text counts only when it was read
    // to its end: "5.79" gives 5.79, "5.79 kg" gives 0. isfinite turns "inf", "nan" and
    // overflowing values into 0.
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(value) ? value : 0.0;
  }
  return 0.0;
}

ServiceReply AnswerProductList(const std::string& body) {
  const nlohmann::json request = ParseLeniently(body);
  if (!request.is_array()) return BadRequest("O corpo da requisição deve ser uma lista JSON de produtos.");
  ServiceReply reply;
  reply.body = nlohmann::ordered_json::array();
  for (const nlohmann::json& entry : request) {
    if (!entry.is_object()) continue;
    // products and body grow together, so an index means the same product in both; an empty list
    // gives 200 with both empty.
    reply.products.push_back(ProductFrom(entry));
    reply.body.push_back(ProductReplyEntry(reply.products.back()));
  }
  return reply;
}

ServiceReply AnswerValidationCodeList(const std::string& body, std::uint64_t& key_sequence) {
  const nlohmann::json request = ParseLeniently(body);
  if (!request.is_array()) return BadRequest("O corpo da requisição deve ser uma lista JSON de códigos.");
  ServiceReply reply;
  reply.body = nlohmann::ordered_json::array();
  for (const nlohmann::json& entry : request) {
    // Incremented before use and only for objects: with key_sequence at 7, a list of object,
    // number, object hands out 8 and 9 and leaves it at 9. Nothing here locks the counter, so
    // calls that share it must not overlap.
    if (entry.is_object()) reply.body.push_back(ValidationReplyEntry(entry, ++key_sequence));
  }
  return reply;
}

ServiceReply AnswerPostSale(const std::string& body) {
  const nlohmann::json request = ParseLeniently(body);
  if (!request.is_object()) return BadRequest("O corpo da requisição deve ser um objeto JSON.");
  ServiceReply reply;
  // The key goes back as MemberText reads it, empty when the request has none.
  reply.body = {{"status", 200},
                {"mensagem", "Pós-venda confirmada."},
                {"chaveAutenticacao", MemberText(request, "chaveAutenticacao")}};
  return reply;
}

}  // namespace vigilato
