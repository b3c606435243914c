// TAbastix: the client of the Abastix price service. It holds the environment choice and the station's
// credentials at the service, owns the four message lists, sends one of three requests, and writes every
// request and reply to its daily log (LOG/_AppAbastix<ddMM>.log), with the integration token masked.
//
// Use: construct, set tokenIntegracao and codigoEmpresa, fill the request list, call one operation, read
// the reply list or LastResponse, destroy. Every failure throws AbastixError with a message, in which the
// token is masked as in the log (LastResponse keeps the message unmasked); the operations never return
// false.
#pragma once

#include <string>
#include <string_view>

#include "publish/abastix_messages.h"
#include "publish/http_transfer.h"

namespace vigilato {

inline constexpr std::string_view kPathListaProduto = "/api/v1/integracao/produto/lista";
inline constexpr std::string_view kPathListaValidarCodigo = "/api/v1/integracao/validarcodigo/lista";
inline constexpr std::string_view kPathPosVenda = "/api/v1/integracao/posvenda";

class TAbastix {
 public:
  // pUrlRequisicao: exactly "H" selects the homologation host, any other value the production host.
  // pTipoCustomizacao: exactly "Outros" or "Ofertix" sends to pUrlOutroApp instead, a base address that
  // the path is joined to directly.
  TAbastix(std::string pUrlRequisicao, std::string pUrlOutroApp, std::string pTipoCustomizacao);
  // After a reply of megabytes, hands the free memory it left back to the system (see the definition).
  ~TAbastix();
  TAbastix(const TAbastix&) = delete;
  TAbastix& operator=(const TAbastix&) = delete;

  TListaValidarCodigoRequest& ListaValidarCodigoRequest() { return FListaValidarCodigoRequest; }
  TListaValidarCodigoResponse& ListaValidarCodigoResponse() { return FListaValidarCodigoResponse; }
  TListaProdutoRequest& ListaProdutoRequest() { return FListaProdutoRequest; }
  TListaProdutoResponse& ListaProdutoResponse() { return FListaProdutoResponse; }

  const std::string& urlRequisicao() const { return FurlRequisicao; }
  const std::string& tokenIntegracao() const { return ptokenIntegracao; }
  const std::string& codigoEmpresa() const { return pcodigoEmpresa; }
  const std::string& urlOutroApp() const { return FurlOutroApp; }
  const std::string& TipoCustomizacao() const { return FTipoCustomizacao; }
  // The body of the last request, token included.
  const std::string& LastResquest() const { return pLastResquest; }
  // The text of the last reply, or the message of the last failure.
  const std::string& LastResponse() const { return pLastResponse; }

  void SeturlRequisicao(std::string value) { FurlRequisicao = std::move(value); }
  void SettokenIntegracao(std::string value) { ptokenIntegracao = std::move(value); }
  void SetcodigoEmpresa(std::string value) { pcodigoEmpresa = std::move(value); }
  void SeturlOutroApp(std::string value) { FurlOutroApp = std::move(value); }
  void SetTipoCustomizacao(std::string value) { FTipoCustomizacao = std::move(value); }
  void SetLastResquest(std::string value) { pLastResquest = std::move(value); }
  void SetLastResponse(std::string value) { pLastResponse = std::move(value); }

  // Sends ListaProdutoRequest and fills ListaProdutoResponse with the reply's entries. When the reply
  // cannot be read, LastResponse keeps the reply text.
  bool EnviarRequestListaProduto();
  // Sends ListaValidarCodigoRequest and fills ListaValidarCodigoResponse. On any failure LastResponse
  // holds the error's message.
  bool EnviarRequestListaValidarCodigo();
  // Sends a post-sale confirmation for the key; any reply body with status 200 is success.
  bool EnviarRequestPosVenda(std::string_view chaveAutenticacao);

  // How requests are carried: the time-outs and, for tests and the demo, where the hosts are reached.
  void SetHttpTransferSettings(HttpTransferSettings settings) { http_settings_ = std::move(settings); }

  // Where requests go: the other application's address, or the production or homologation host.
  std::string BaseAddress() const;

 private:
  // Logs the address and the body, performs the transfer and logs the reply; on failure LastResponse
  // takes the message and the failure is raised again.
  std::string EnviarRequest(std::string_view path, std::string body);
  void GravaLogApp(std::string_view text) const;
  std::string MontaJsonListaProduto() const;
  std::string MontaJsonListaValidarCodigo() const;
  // Each reading replaces what an earlier reply left in the list.
  void CarregaListaProdutoResponse(std::string_view text);
  void CarregaListaValidarCodigoResponse(std::string_view text);

  TListaValidarCodigoRequest FListaValidarCodigoRequest;
  TListaValidarCodigoResponse FListaValidarCodigoResponse;
  TListaProdutoRequest FListaProdutoRequest;
  TListaProdutoResponse FListaProdutoResponse;
  std::string FurlRequisicao;
  std::string ptokenIntegracao;
  std::string pcodigoEmpresa;
  std::string FurlOutroApp;
  std::string FTipoCustomizacao;
  std::string pLastResquest;
  std::string pLastResponse;
  HttpTransferSettings http_settings_;
  bool large_reply_seen_ = false;
};

}  // namespace vigilato
