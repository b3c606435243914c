// The price service's messages: the entries of the product and validation-code lists, the lists that own
// them, and the exact JSON text of every request body and the reading of every reply.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "common/money.h"
#include "publish/owning_list.h"

namespace vigilato {

// One product entry: sent in a product list and read back from its reply. Each field has a getter named
// after its property and a setter "Set" + property.
class TListaProduto {
 public:
  const std::string& identificadorExternoProduto() const { return pidentificadorExternoProduto; }
  const std::string& descricaoProduto() const { return pdescricaoProduto; }
  const std::string& modalidadeProduto() const { return pmodalidadeProduto; }
  const std::string& status() const { return pstatus; }
  const std::string& ncm() const { return pncm; }
  const std::string& codigoBarras() const { return pcodigoBarras; }
  Money valor() const { return pvalor; }

  void SetidentificadorExternoProduto(std::string value) { pidentificadorExternoProduto = std::move(value); }
  void SetdescricaoProduto(std::string value) { pdescricaoProduto = std::move(value); }
  void SetmodalidadeProduto(std::string value) { pmodalidadeProduto = std::move(value); }
  void Setstatus(std::string value) { pstatus = std::move(value); }
  void Setncm(std::string value) { pncm = std::move(value); }
  void SetcodigoBarras(std::string value) { pcodigoBarras = std::move(value); }
  void Setvalor(Money value) { pvalor = value; }

  // The entry as the compact JSON object the service takes, nine members in a fixed order.
  std::string ToJsonRequest(std::string_view tokenIntegracao, std::string_view codigoEmpresa) const;

  // Fills the entry from a JSON object text by the reply-reading rules; every member it reads is set,
  // a missing one to empty text or 0, and `modalidadeProduto` is left as it is. A JSON text that is not
  // an object reads as an object with no members. Throws AbastixError when the text is not JSON.
  void LoadJson(std::string_view pJson);

 private:
  std::string pidentificadorExternoProduto;
  std::string pdescricaoProduto;
  std::string pmodalidadeProduto;
  std::string pstatus;
  std::string pncm;
  std::string pcodigoBarras;
  Money pvalor;
};

// One validation-code request entry.
class TValidarCodigoRequest {
 public:
  const std::string& codigoColaborador() const { return pcodigoColaborador; }
  const std::string& nomeColaborador() const { return pnomeColaborador; }
  const std::string& senhaColaborador() const { return psenhaColaborador; }
  const std::string& codigoValidacao() const { return pcodigoValidacao; }
  const std::string& identificadorExternoProduto() const { return pidentificadorExternoProduto; }
  const std::string& codigoEmpresa() const { return pcodigoEmpresa; }
  Money valorVenda() const { return pvalorVenda; }
  Money quantidade() const { return pquantidade; }

  void SetcodigoColaborador(std::string value) { pcodigoColaborador = std::move(value); }
  void SetnomeColaborador(std::string value) { pnomeColaborador = std::move(value); }
  void SetsenhaColaborador(std::string value) { psenhaColaborador = std::move(value); }
  void SetcodigoValidacao(std::string value) { pcodigoValidacao = std::move(value); }
  void SetidentificadorExternoProduto(std::string value) { pidentificadorExternoProduto = std::move(value); }
  void SetcodigoEmpresa(std::string value) { pcodigoEmpresa = std::move(value); }
  void SetvalorVenda(Money value) { pvalorVenda = value; }
  void Setquantidade(Money value) { pquantidade = value; }

  // The entry in the service's template layout. Texts are escaped as JSON strings; `codigoColaborador`
  // is written bare when it is a JSON number and as a quoted text otherwise, so the body stays JSON.
  std::string MontaJson(std::string_view tokenIntegracao) const;

 private:
  std::string pcodigoColaborador;
  std::string pnomeColaborador;
  std::string psenhaColaborador;
  std::string pcodigoValidacao;
  std::string pidentificadorExternoProduto;
  std::string pcodigoEmpresa;
  Money pvalorVenda;
  Money pquantidade;
};

// One validation-code reply entry.
class TValidarCodigoResponse {
 public:
  const std::string& codigoValidacao() const { return pcodigoValidacao; }
  const std::string& nomeCliente() const { return pnomeCliente; }
  const std::string& chaveAutenticacao() const { return pchaveAutenticacao; }
  const std::string& identificadorExternoProduto() const { return pidentificadorExternoProduto; }
  Money valorPorUnidade() const { return pvalorPorUnidade; }
  Money valorPorUnidadeDesconto() const { return pvalorPorUnidadeDesconto; }
  Money valorDescontoTotal() const { return pvalorDescontoTotal; }
  Money valorVendaTotal() const { return pvalorVendaTotal; }
  Money quantidade() const { return pquantidade; }

  void SetcodigoValidacao(std::string value) { pcodigoValidacao = std::move(value); }
  void SetnomeCliente(std::string value) { pnomeCliente = std::move(value); }
  void SetchaveAutenticacao(std::string value) { pchaveAutenticacao = std::move(value); }
  void SetidentificadorExternoProduto(std::string value) { pidentificadorExternoProduto = std::move(value); }
  void SetvalorPorUnidade(Money value) { pvalorPorUnidade = value; }
  void SetvalorPorUnidadeDesconto(Money value) { pvalorPorUnidadeDesconto = value; }
  void SetvalorDescontoTotal(Money value) { pvalorDescontoTotal = value; }
  void SetvalorVendaTotal(Money value) { pvalorVendaTotal = value; }
  void Setquantidade(Money value) { pquantidade = value; }

  // Fills the entry from a JSON object text by the reply-reading rules (see TListaProduto::LoadJson).
  void LoadJson(std::string_view pJson);

 private:
  std::string pcodigoValidacao;
  std::string pnomeCliente;
  std::string pchaveAutenticacao;
  std::string pidentificadorExternoProduto;
  Money pvalorPorUnidade;
  Money pvalorPorUnidadeDesconto;
  Money pvalorDescontoTotal;
  Money pvalorVendaTotal;
  Money pquantidade;
};

class TListaProdutoRequest : public OwningList<TListaProduto> {};
class TListaProdutoResponse : public OwningList<TListaProduto> {};
class TListaValidarCodigoRequest : public OwningList<TValidarCodigoRequest> {};
class TListaValidarCodigoResponse : public OwningList<TValidarCodigoResponse> {};

// Product-list request body: "[" + each entry's ToJsonRequest, separated by "," + "]".
std::string MontaJsonListaProduto(const TListaProdutoRequest& lista, std::string_view tokenIntegracao,
                                  std::string_view codigoEmpresa);

// Validation-code request body: "[" + each entry's MontaJson, separated by "," + "]".
std::string MontaJsonListaValidarCodigo(const TListaValidarCodigoRequest& lista,
                                        std::string_view tokenIntegracao);

// Post-sale confirmation body, both texts escaped as JSON strings.
std::string MontaJsonPosVenda(std::string_view tokenIntegracao, std::string_view chaveAutenticacao);

// Reads a product-list reply into `lista`: one entry appended per element of the reply array, in order.
// An element that is not an object gives an entry with every field empty or 0, so the list keeps the
// array's length and order. Throws AbastixError when the reply is empty, not JSON or not an array;
// entries appended before a failure stay.
void CarregaListaProdutoResponse(std::string_view reply, TListaProdutoResponse& lista);

// The same for a validation-code reply.
void CarregaListaValidarCodigoResponse(std::string_view reply, TListaValidarCodigoResponse& lista);

}  // namespace vigilato
