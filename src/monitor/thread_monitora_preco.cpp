#include "monitor/thread_monitora_preco.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "common/text.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "data/fb_query.h"
#include "log/daily_log.h"
#include "monitor/price_detection.h"
#include "publish/publishing_step.h"

namespace vigilato {
namespace {

// Product identifier of the retail installation, whose default codes live in other parameters.
constexpr const char* kProdutoVarejo = "VAVEZEZIV3";

constexpr int kParametroProduto = 5;
constexpr int kParametroConsumidorPadrao = 1025;
constexpr int kParametroFormaPagtoPadrao = 1026;
constexpr int kParametroConsumidorPadraoVarejo = 2025;
constexpr int kParametroFormaPagtoPadraoVarejo = 2026;
constexpr int kParametroTipoPrecoPadrao = 10017;
constexpr int kParametroTokenIntegracao = 20005;
constexpr int kParametroCodigoEmpresa = 20006;

}  // namespace

TThreadMonitoraPreco::TThreadMonitoraPreco(TDM& dm, TSettings& settings)
    : dm_(dm), settings_(settings), thread_([this] { Execute(); }) {}

TThreadMonitoraPreco::~TThreadMonitoraPreco() { Stop(); }

void TThreadMonitoraPreco::DMConectar() {
  const SettingsValues settings = settings_.Values();
  dm_.ConectaBD(settings.AliasOrv);
  SetNomHostTrabalho(settings.HostClone);
  const std::string host = NomHostTrabalho();

  const std::string orv = dm_.ObtemValorParametroSistema(kParametroProduto);
  {
    const std::lock_guard guard(fields_lock_);
    pOrv = orv;
  }
  // Only the letters a to z are upper-cased and nothing is trimmed: " vavezeziv3" is another product.
  const bool varejo = UpperCaseAscii(orv) == kProdutoVarejo;
  const int consumidor = ToIntOrZero(
      dm_.ObtemValorParametroSistema(varejo ? kParametroConsumidorPadraoVarejo : kParametroConsumidorPadrao));
  {
    const std::lock_guard guard(fields_lock_);
    pCodConsumidorPadrao = consumidor;
  }
  const int forma_pagto = ToIntOrZero(
      dm_.ObtemValorParametroSistema(varejo ? kParametroFormaPagtoPadraoVarejo : kParametroFormaPagtoPadrao));
  {
    const std::lock_guard guard(fields_lock_);
    pCodFormaPagtoPadrao = forma_pagto;
  }
  // Other products keep the price type of an earlier load.
  if (varejo) SetTipoPrecoPadrao(dm_.ObtemValorParametroHost(kParametroTipoPrecoPadrao, host));
  SetTokenIntegracaoAbastix(dm_.ObtemValorParametroHost(kParametroTokenIntegracao, host));
  SetcodigoEmpresaAbastix(dm_.ObtemValorParametroHost(kParametroCodigoEmpresa, host));
}

void TThreadMonitoraPreco::MonitorarPrecos() {
  if (!dm_.Connected()) DMConectar();
  PriceLookupInputs inputs;
  {
    const std::lock_guard guard(fields_lock_);
    inputs.cod_consumidor_padrao = pCodConsumidorPadrao;
    inputs.cod_forma_pagto_padrao = pCodFormaPagtoPadrao;
    inputs.nom_host_trabalho = pNomHostTrabalho;
  }
  const SettingsValues settings = settings_.Values();
  deteccao_ =
      PriceDetectionPass(dm_, std::move(inputs), sem_preco_).Run(settings.TipoEnvio, settings.SubGrupos);
  for (const std::string& cod_barra : deteccao_.newly_unpriced) {
    GravaLog("Erro MonitorarPrecos: " + ZeroPriceMessage(cod_barra));
  }
}

void TThreadMonitoraPreco::EnviaAtualizacoes() {
  if (!dm_.Connected()) DMConectar();
  PublishingInputs inputs;
  {
    const std::lock_guard guard(fields_lock_);
    inputs.nom_host_trabalho = pNomHostTrabalho;
    inputs.token_integracao = pTokenIntegracaoAbastix;
    inputs.codigo_empresa = pcodigoEmpresaAbastix;
    inputs.http = http_settings_;
  }
  inputs.http.abandon = &abandon_transfers_;
  inputs.tipo_envio = settings_.TipoEnvio();
  // A fresh snapshot, so the changes the detection pass of this cycle recorded go out in this cycle
  // rather than the next. The marking only takes a row that still holds the value sent.
  dm_.AtualizaTransacaoPesquisa();
  PublicaAlteracoesPendentes(dm_, inputs, publicacao_);
}

void TThreadMonitoraPreco::Execute() {
  using Clock = std::chrono::steady_clock;
  while (gate_.Pass()) {
    if (!Active()) break;
    CycleReport report;
    const Clock::time_point detection_start = Clock::now();
    report.monitorar_precos_failed =
        RunStep(Step::MonitorarPrecos, &TThreadMonitoraPreco::MonitorarPrecos, "Erro MonitorarPrecos: ");
    const Clock::duration detection = Clock::now() - detection_start;
    if (!gate_.Pass()) break;
    const Clock::time_point publishing_start = Clock::now();
    report.envia_atualizacoes_failed = RunStep(
        Step::EnviaAtualizacoes, &TThreadMonitoraPreco::EnviaAtualizacoes, "Erro EnviaAtualizacoes: ");
    report.duration =
        std::chrono::duration_cast<std::chrono::milliseconds>(detection + (Clock::now() - publishing_start));
    report.busy = deteccao_.rows_written > 0 || publicacao_.batch_full;
    report.error_text = std::move(ultimo_erro_);
    ultimo_erro_.clear();
    report.next_wait = WaitAfterCycle(report);
    {
      const std::lock_guard guard(observers_lock_);
      if (cycle_observer_) cycle_observer_(report);
    }
    gate_.SleepFor(report.next_wait, [this] { return !Active(); });
  }
  finished_ = true;
  gate_.Wake();
}

bool TThreadMonitoraPreco::RunStep(Step step, void (TThreadMonitoraPreco::*body)(), const char* log_prefix) {
  {
    const std::lock_guard guard(observers_lock_);
    if (step_observer_) step_observer_(step);
  }
  // A step that fails early leaves no figures rather than those of an earlier run.
  if (step == Step::MonitorarPrecos) deteccao_ = {};
  if (step == Step::EnviaAtualizacoes) publicacao_ = {};
  const bool failed = !RunStepBody(body, log_prefix);
  ReportStep(step, failed);
  return failed;
}

bool TThreadMonitoraPreco::RunStepBody(void (TThreadMonitoraPreco::*body)(), const char* log_prefix) {
  bool connection_lost = false;
  try {
    (this->*body)();
    // No snapshot is held while the worker waits or is paused: an open one holds back the server's
    // garbage collection for the whole database, and the station's own software slows down. The
    // writes of a step are committed by the step.
    dm_.AtualizaTransacaoPesquisa();
    return true;
  } catch (const DatabaseError& error) {
    ultimo_erro_ = std::string(log_prefix) + error.what();
    connection_lost = error.ConnectionLost();
  } catch (const std::exception& error) {
    ultimo_erro_ = std::string(log_prefix) + error.what();
  } catch (...) {
    ultimo_erro_ = std::string(log_prefix) + "erro desconhecido";
  }
  GravaLog(ultimo_erro_);
  // A failed write's transaction and a connection the server has dropped would fail every later cycle
  // the same way; after this the next step starts with a fresh transaction or reconnects.
  dm_.RecuperaAposFalha(connection_lost);
  return false;
}

void TThreadMonitoraPreco::ReportStep(Step step, bool failed) {
  const std::lock_guard guard(observers_lock_);
  if (!step_report_observer_) return;
  StepReport report;
  report.step = step;
  report.failed = failed;
  if (failed) report.error_text = ultimo_erro_;
  report.connected = dm_.Connected();
  if (step == Step::MonitorarPrecos) report.detection = deteccao_;
  if (step == Step::EnviaAtualizacoes) report.publishing = publicacao_;
  step_report_observer_(report);
}

// A busy cycle is followed at once by the next, so a backlog drains and a burst of changes goes out at
// full speed; a quiet one by the interval, stretched for a slow cycle; a failing one by the back-off.
std::chrono::milliseconds TThreadMonitoraPreco::WaitAfterCycle(const CycleReport& report) {
  const bool failed = report.monitorar_precos_failed || report.envia_atualizacoes_failed;
  const std::chrono::milliseconds backoff = backoff_.AfterCycle(failed);
  const std::chrono::milliseconds interval{IntervalodeCiclo()};
  if (failed) return std::max(interval, backoff);
  if (report.busy) return std::chrono::milliseconds::zero();
  return std::max(interval, report.duration * kEsperaPorDuracao);
}

void TThreadMonitoraPreco::Pause() { gate_.RequestPause(); }
void TThreadMonitoraPreco::Resume() { gate_.Resume(); }
bool TThreadMonitoraPreco::IsPaused() const { return gate_.IsPaused(); }

bool TThreadMonitoraPreco::WaitUntilPaused(std::chrono::milliseconds timeout) const {
  return gate_.WaitUntilPaused(timeout);
}

void TThreadMonitoraPreco::SetPausedCallback(PausedCallback callback) {
  gate_.SetPausedCallback(std::move(callback));
}

void TThreadMonitoraPreco::Stop() {
  gate_.RequestStop();
  if (thread_.joinable()) thread_.join();
}

void TThreadMonitoraPreco::StopNow() {
  gate_.RequestStop();
  abandon_transfers_ = true;
  dm_.EndCallsNow();
  if (thread_.joinable()) thread_.join();
}

bool TThreadMonitoraPreco::Finished() const { return finished_; }

void TThreadMonitoraPreco::SetStepObserver(StepObserver observer) {
  const std::lock_guard guard(observers_lock_);
  step_observer_ = std::move(observer);
}

void TThreadMonitoraPreco::SetStepReportObserver(StepReportObserver observer) {
  const std::lock_guard guard(observers_lock_);
  step_report_observer_ = std::move(observer);
}

void TThreadMonitoraPreco::SetCycleObserver(CycleObserver observer) {
  const std::lock_guard guard(observers_lock_);
  cycle_observer_ = std::move(observer);
}

bool TThreadMonitoraPreco::Active() const { return pActive; }

void TThreadMonitoraPreco::SetActive(bool active) {
  pActive = active;
  gate_.Wake();  // a worker waiting after a cycle looks at Active again
}

std::int32_t TThreadMonitoraPreco::IntervalodeCiclo() const { return pIntervalodeCiclo; }
void TThreadMonitoraPreco::SetIntervalodeCiclo(std::int32_t milliseconds) {
  pIntervalodeCiclo = milliseconds;
}

std::string TThreadMonitoraPreco::NomHostTrabalho() const {
  const std::lock_guard guard(fields_lock_);
  return pNomHostTrabalho;
}

void TThreadMonitoraPreco::SetNomHostTrabalho(std::string host) {
  const std::lock_guard guard(fields_lock_);
  pNomHostTrabalho = std::move(host);
}

std::string TThreadMonitoraPreco::TipoPrecoPadrao() const {
  const std::lock_guard guard(fields_lock_);
  return pTipoPrecoPadrao;
}

void TThreadMonitoraPreco::SetTipoPrecoPadrao(std::string letter) {
  const std::lock_guard guard(fields_lock_);
  pTipoPrecoPadrao = std::move(letter);
}

std::string TThreadMonitoraPreco::TokenIntegracaoAbastix() const {
  const std::lock_guard guard(fields_lock_);
  return pTokenIntegracaoAbastix;
}

void TThreadMonitoraPreco::SetTokenIntegracaoAbastix(std::string token) {
  const std::lock_guard guard(fields_lock_);
  pTokenIntegracaoAbastix = std::move(token);
}

std::string TThreadMonitoraPreco::codigoEmpresaAbastix() const {
  const std::lock_guard guard(fields_lock_);
  return pcodigoEmpresaAbastix;
}

void TThreadMonitoraPreco::SetcodigoEmpresaAbastix(std::string code) {
  const std::lock_guard guard(fields_lock_);
  pcodigoEmpresaAbastix = std::move(code);
}

std::int32_t TThreadMonitoraPreco::CodConsumidorPadrao() const {
  const std::lock_guard guard(fields_lock_);
  return pCodConsumidorPadrao;
}

std::int32_t TThreadMonitoraPreco::CodFormaPagtoPadrao() const {
  const std::lock_guard guard(fields_lock_);
  return pCodFormaPagtoPadrao;
}

std::string TThreadMonitoraPreco::Orv() const {
  const std::lock_guard guard(fields_lock_);
  return pOrv;
}

void TThreadMonitoraPreco::SetHttpTransferSettings(HttpTransferSettings settings) {
  const std::lock_guard guard(fields_lock_);
  http_settings_ = std::move(settings);
}

}  // namespace vigilato
