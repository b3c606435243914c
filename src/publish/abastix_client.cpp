#include "publish/abastix_client.h"

#include <exception>
#include <utility>

#include "log/daily_log.h"
#include "platform/process_memory.h"
#include "publish/abastix_error.h"
#include "publish/token_mask.h"
#include "vigilato/build_config.h"

namespace vigilato {
namespace {

// The service answers with a few kilobytes; a reply past this is far out of the ordinary.
constexpr std::size_t kLargeReplyBytes = std::size_t{1} << 20;

}  // namespace

TAbastix::TAbastix(std::string pUrlRequisicao, std::string pUrlOutroApp, std::string pTipoCustomizacao)
    : FurlRequisicao(std::move(pUrlRequisicao)),
      FurlOutroApp(std::move(pUrlOutroApp)),
      FTipoCustomizacao(std::move(pTipoCustomizacao)) {}

// A large reply passes through several buffers of its size on the way to the list and the log. glibc
// keeps the memory they free with the worker thread's arena for good (seventy megabytes after a reply of
// ten), though the program never needs it again unless such a reply comes again.
TAbastix::~TAbastix() {
  if (!large_reply_seen_) return;
  std::string().swap(pLastResponse);
  ReleaseFreeMemory();
}

bool TAbastix::EnviarRequestListaProduto() {
  const std::string reply = EnviarRequest(kPathListaProduto, MontaJsonListaProduto());
  CarregaListaProdutoResponse(reply);
  return true;
}

bool TAbastix::EnviarRequestListaValidarCodigo() {
  pLastResquest = MontaJsonListaValidarCodigo();
  // A failed transfer has already left its message in LastResponse; so does a reply that cannot be read.
  const std::string reply = EnviarRequest(kPathListaValidarCodigo, pLastResquest);
  pLastResponse = reply;
  try {
    CarregaListaValidarCodigoResponse(reply);
  } catch (const std::exception& error) {
    pLastResponse = error.what();
    throw AbastixError(MaskTokenMembers(error.what()));
  }
  return true;
}

bool TAbastix::EnviarRequestPosVenda(std::string_view chaveAutenticacao) {
  EnviarRequest(kPathPosVenda, MontaJsonPosVenda(ptokenIntegracao, chaveAutenticacao));
  return true;
}

std::string TAbastix::BaseAddress() const {
  if (FTipoCustomizacao == "Outros" || FTipoCustomizacao == "Ofertix") return FurlOutroApp;
  return FurlRequisicao == "H" ? build_config::kAbastixHomologationUrl : build_config::kAbastixProductionUrl;
}

std::string TAbastix::EnviarRequest(std::string_view path, std::string body) {
  const std::string url = BaseAddress() + std::string(path);
  pLastResquest = std::move(body);
  GravaLogApp("url:" + url);
  GravaLogApp("req:" + pLastResquest);
  std::string reply;
  try {
    reply = ExecutaRequisicaoHttp(url, pLastResquest, http_settings_);
  } catch (const std::exception& error) {
    pLastResponse = error.what();
    large_reply_seen_ = large_reply_seen_ || pLastResponse.size() >= kLargeReplyBytes;
    // The message goes on to the monitor log; a reply body quoted in it may echo the token.
    throw AbastixError(MaskTokenMembers(error.what()));
  }
  pLastResponse = reply;
  large_reply_seen_ = large_reply_seen_ || reply.size() >= kLargeReplyBytes;
  GravaLogApp("resp:" + pLastResponse);
  return reply;
}

void TAbastix::GravaLogApp(std::string_view text) const {
  AppendDailyLogLine(kClientLogStem, MaskTokenMembers(text));
}

std::string TAbastix::MontaJsonListaProduto() const {
  return vigilato::MontaJsonListaProduto(FListaProdutoRequest, ptokenIntegracao, pcodigoEmpresa);
}

std::string TAbastix::MontaJsonListaValidarCodigo() const {
  return vigilato::MontaJsonListaValidarCodigo(FListaValidarCodigoRequest, ptokenIntegracao);
}

void TAbastix::CarregaListaProdutoResponse(std::string_view text) {
  FListaProdutoResponse.Clear();
  vigilato::CarregaListaProdutoResponse(text, FListaProdutoResponse);
}

void TAbastix::CarregaListaValidarCodigoResponse(std::string_view text) {
  FListaValidarCodigoResponse.Clear();
  vigilato::CarregaListaValidarCodigoResponse(text, FListaValidarCodigoResponse);
}

}  // namespace vigilato
