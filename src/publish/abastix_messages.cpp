/*
 * Turns product and validation-code entries into JSON request bodies and fills new entries from
 * JSON replies. Outgoing text is joined by hand, which keeps member order and spacing fixed where
 * a nlohmann::json object would sort its keys. Each entry renders itself and the list functions
 * put the array around the results. The integration token is not held in an entry but handed down
 * to each one while the body is built. Incoming text is parsed as an array, whose elements go one
 * by one to the LoadJson of a newly added entry.
 */
#include "publish/abastix_messages.h"

#include <nlohmann/json.hpp>

#include "publish/abastix_error.h"
#include "publish/json_reading.h"
#include "publish/json_text.h"

namespace vigilato {
namespace {

// Leaves a comma behind each member, so the caller must end the object with a member written some
// other way.
void AppendMember(std::string& out, std::string_view name, std::string_view text) {
  AppendJsonString(out, name);
  out += ':';
  AppendJsonString(out, text);
  out += ',';
}

// "12" goes out bare as 12, while "007", "12a" and an empty text are not JSON numbers and go out
// quoted.
std::string NumberOrQuotedText(std::string_view text) {
  return IsJsonNumber(text) ? std::string(text) : QuoteJsonString(text);
}

// Renders each element back to text and hands it to the new entry's LoadJson, so an entry read from a
// list and one read from its own text follow the same rules.
template <class List>
void LoadReplyArray(std::string_view reply, List& lista) {
  const nlohmann::json parsed = ParseJsonLeniently(reply);
  // A well-formed reply that is a single object is refused here, before the list is touched; an
  // empty array passes and adds nothing.
  if (!parsed.is_array()) throw AbastixError("Resposta do Serviço não é uma lista JSON");
  for (const nlohmann::json& element : parsed) {
    auto& entry = lista.New();
    // An element such as null or 5 is rendered as that text and parsed again, and since it is no
    // object its fields read as empty or 0. With the replace handler, dump does not throw on
    // malformed UTF-8.
    entry.LoadJson(element.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

}  // namespace

std::string TListaProduto::ToJsonRequest(std::string_view tokenIntegracao,
                                         std::string_view codigoEmpresa) const {
  std::string out = "{";
  AppendMember(out, "descricaoProduto", pdescricaoProduto);
  AppendMember(out, "ncm", pncm);
  AppendMember(out, "tokenIntegracao", tokenIntegracao);
  AppendMember(out, "codigoBarras", pcodigoBarras);
  AppendMember(out, "status", pstatus);
  AppendMember(out, "modalidadeProduto", pmodalidadeProduto);
  AppendMember(out, "identificadorExternoProduto", pidentificadorExternoProduto);
  AppendMember(out, "codigoEmpresa", codigoEmpresa);
  // Written last and by hand because it is a bare number and must close the object without a
  // trailing comma.
  out += "\"valor\":" + FormataNumeroJson(pvalor.ToDouble()) + "}";
  return out;
}

void TListaProduto::LoadJson(std::string_view pJson) {
  const nlohmann::json entry = ParseJsonLeniently(pJson);
  pidentificadorExternoProduto = ReadJsonText(entry, "identificadorExternoProduto");
  pdescricaoProduto = ReadJsonText(entry, "descricaoProduto");
  pstatus = ReadJsonText(entry, "status");
  pncm = ReadJsonText(entry, "ncm");
  pcodigoBarras = ReadJsonText(entry, "codigoBarras");
  pvalor = ReadJsonMoney(entry, "valor");
}

std::string TValidarCodigoRequest::MontaJson(std::string_view tokenIntegracao) const {
  // The quotes around each text belong to the template, so the values go through EscapeJsonText,
  // which adds none; NumberOrQuotedText brings its own when needed. The company code comes from
  // the entry here, whereas a product receives it as an argument.
  return "{\"codigoColaborador\": " + NumberOrQuotedText(pcodigoColaborador) + ", \"nomeColaborador\": \"" +
         EscapeJsonText(pnomeColaborador) + "\",\"senhaColaborador\": \"" +
         EscapeJsonText(psenhaColaborador) + "\", \"codigoValidacao\": \"" +
         EscapeJsonText(pcodigoValidacao) +
         "\",\"valorVenda\": " + FormataNumeroJson(pvalorVenda.ToDouble()) +
         ", \"quantidade\": " + FormataNumeroJson(pquantidade.ToDouble()) + ",\"codigoEmpresa\": \"" +
         EscapeJsonText(pcodigoEmpresa) + "\", \"tokenIntegracao\": \"" + EscapeJsonText(tokenIntegracao) +
         "\",\"identificadorExternoProduto\": \"" + EscapeJsonText(pidentificadorExternoProduto) + "\"}";
}

void TValidarCodigoResponse::LoadJson(std::string_view pJson) {
  const nlohmann::json entry = ParseJsonLeniently(pJson);
  pcodigoValidacao = ReadJsonText(entry, "codigoValidacao");
  pnomeCliente = ReadJsonText(entry, "nomeCliente");
  pchaveAutenticacao = ReadJsonText(entry, "chaveAutenticacao");
  pidentificadorExternoProduto = ReadJsonText(entry, "identificadorExternoProduto");
  pvalorPorUnidade = ReadJsonMoney(entry, "valorPorUnidade");
  pvalorPorUnidadeDesconto = ReadJsonMoney(entry, "valorPorUnidadeDesconto");
  pvalorDescontoTotal = ReadJsonMoney(entry, "valorDescontoTotal");
  pvalorVendaTotal = ReadJsonMoney(entry, "valorVendaTotal");
  // The quantity shares the money type and so its four decimals: 1.23456 is kept as 1.2346.
  pquantidade = ReadJsonMoney(entry, "quantidade");
}

std::string MontaJsonListaProduto(const TListaProdutoRequest& lista, std::string_view tokenIntegracao,
                                  std::string_view codigoEmpresa) {
  std::string body = "[";
  for (std::size_t i = 0; i < lista.Count(); ++i) {
    // The comma goes before each entry but the first, so an empty list gives "[]" and one entry
    // has no comma.
    if (i > 0) body += ',';
    body += lista.GetItem(i).ToJsonRequest(tokenIntegracao, codigoEmpresa);
  }
  return body + "]";
}

std::string MontaJsonListaValidarCodigo(const TListaValidarCodigoRequest& lista,
                                        std::string_view tokenIntegracao) {
  std::string body = "[";
  for (std::size_t i = 0; i < lista.Count(); ++i) {
    if (i > 0) body += ',';
    body += lista.GetItem(i).MontaJson(tokenIntegracao);
  }
  return body + "]";
}

std::string MontaJsonPosVenda(std::string_view tokenIntegracao, std::string_view chaveAutenticacao) {
  return "{ \"tokenIntegracao\": \"" + EscapeJsonText(tokenIntegracao) + "\", \"chaveAutenticacao\": \"" +
         EscapeJsonText(chaveAutenticacao) + "\"}";
}

void CarregaListaProdutoResponse(std::string_view reply, TListaProdutoResponse& lista) {
  LoadReplyArray(reply, lista);
}

void CarregaListaValidarCodigoResponse(std::string_view reply, TListaValidarCodigoResponse& lista) {
  LoadReplyArray(reply, lista);
}

}  // namespace vigilato
