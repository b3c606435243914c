/*
 * Runs detection and publishing in turn on one worker thread that passes the pause gate before
 * each step. A step connects on demand, works on copies of the identity and settings, and leaves
 * its figures in members from which the step and cycle reports are filled. Exceptions from a
 * step's body end in RunStepBody, which logs the text and has the database module recover, so the
 * loop carries on and a later step can reconnect. The identity and HTTP settings are shared with
 * other threads under identity_lock_; the figures and the error text have no lock and belong to
 * whoever runs the steps.
 */
#include "monitor/thread_monitora_preco.h"

#include <exception>
#include <utility>

#include "config/sending_kind.h"
#include "config/settings.h"
#include "data/database_error.h"
#include "data/database_module.h"
#include "data/fb_query.h"
#include "log/daily_log.h"
#include "monitor/price_detection.h"
#include "publish/publishing_step.h"

namespace vigilato {

// The thread starts inside the initializer list. thread_ is declared last in the class, so the
// gate, the observers and the flags Execute uses already exist by then; a member declared after it
// would not.
TThreadMonitoraPreco::TThreadMonitoraPreco(TDM& dm, TSettings& settings)
    : dm_(dm), settings_(settings), thread_([this] { Execute(); }) {}

TThreadMonitoraPreco::~TThreadMonitoraPreco() { Stop(); }

void TThreadMonitoraPreco::DMConectar() {
  const SettingsValues settings = settings_.Values();
  dm_.ConectaBD(settings.AliasOrv);
  // Loading starts from the current identity because LoadStationIdentity does not assign every
  // field: for a product other than the retail one, tipo_preco_padrao keeps its earlier value.
  StationIdentity identity = Identity();
  identity.nom_host_trabalho = settings.HostClone;
  try {
    LoadStationIdentity(dm_, identity);
  } catch (...) {
    SetIdentity(std::move(identity));  // what was read before the failure
    throw;
  }
  SetIdentity(std::move(identity));
}

void TThreadMonitoraPreco::MonitorarPrecos() {
  if (!dm_.Connected()) DMConectar();
  const StationIdentity identity = Identity();
  PriceLookupInputs inputs;
  inputs.cod_consumidor_padrao = identity.cod_consumidor_padrao;
  inputs.cod_forma_pagto_padrao = identity.cod_forma_pagto_padrao;
  inputs.nom_host_trabalho = identity.nom_host_trabalho;
  const SettingsValues settings = settings_.Values();
  // The pass object lives for this one call, while sem_preco_ outlives it and remembers which
  // items were already without a price. When Run throws, the assignment does not happen and
  // deteccao_ stays empty, as RunStep left it.
  deteccao_ = PriceDetectionPass(dm_, std::move(inputs), sem_preco_)
                  .Run(ParseSendingKind(settings.TipoEnvio), settings.SubGrupos);
  for (const std::string& cod_barra : deteccao_.newly_unpriced) {
    GravaLog("Erro MonitorarPrecos: " + ZeroPriceMessage(cod_barra));
  }
}

void TThreadMonitoraPreco::EnviaAtualizacoes() {
  if (!dm_.Connected()) DMConectar();
  PublishingInputs inputs;
  {
    // The lock covers just the copying, so a thread asking for the identity does not wait for the
    // database or the service.
    const std::lock_guard guard(identity_lock_);
    inputs.nom_host_trabalho = identity_.nom_host_trabalho;
    inputs.token_integracao = identity_.token_integracao;
    inputs.codigo_empresa = identity_.codigo_empresa;
    inputs.http = http_settings_;
  }
  // Set after the copy, so it replaces whatever pointer the configured settings carried; StopNow
  // relies on this flag reaching the transfers.
  inputs.http.abandon = &abandon_transfers_;
  inputs.sending_kind = ParseSendingKind(settings_.TipoEnvio());
  // A fresh snapshot, so the changes the detection pass of this cycle recorded go out in this cycle
  // rather than the next. The marking only takes a row that still holds the value sent.
  dm_.AtualizaTransacaoPesquisa();
  // Filled in place rather than returned, so the figures reached before an exception survive for
  // the report.
  PublicaAlteracoesPendentes(dm_, inputs, publicacao_);
}

// Publishing runs even when detection failed. Time spent paused between the steps is left out of
// the duration: 300 ms of detection, a 10 s pause and 200 ms of publishing give 500 ms.
void TThreadMonitoraPreco::Execute() {
  using Clock = std::chrono::steady_clock;
  while (gate_.Pass()) {
    // Active starts false, so it must be set before the first Resume. Otherwise the loop ends
    // here, and setting it later does not restart the thread.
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
    // A moved-from string has unspecified contents; clearing it keeps this cycle's error out of
    // the next report.
    ultimo_erro_.clear();
    report.next_wait = pacing_.WaitAfterCycle(
        report.monitorar_precos_failed || report.envia_atualizacoes_failed, report.busy, report.duration);
    cycle_observer_.Notify(report);
    gate_.SleepFor(report.next_wait, [this] { return !Active(); });
  }
  finished_ = true;
  gate_.Wake();
}

// The figures are cleared before the body runs and reported after any recovery, so an observer
// sees the state the next step will start from.
bool TThreadMonitoraPreco::RunStep(Step step, void (TThreadMonitoraPreco::*body)(), const char* log_prefix) {
  step_observer_.Notify(step);
  // A step that fails early leaves no figures rather than those of an earlier run.
  if (step == Step::MonitorarPrecos) deteccao_ = {};
  if (step == Step::EnviaAtualizacoes) publicacao_ = {};
  const bool failed = !RunStepBody(body, log_prefix);
  ReportStep(step, failed);
  return failed;
}

// Refreshing the snapshot is inside the try block, so a step whose work succeeded still counts as
// failed when the refresh throws. If both steps of a cycle fail, the second text replaces the
// first.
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
  step_report_observer_.NotifyWith([&] {
    StepReport report;
    report.step = step;
    report.failed = failed;
    // The failed check matters: after a failed detection and a successful publishing run,
    // ultimo_erro_ still holds the detection's text.
    if (failed) report.error_text = ultimo_erro_;
    report.connected = dm_.Connected();
    if (step == Step::MonitorarPrecos) report.detection = deteccao_;
    if (step == Step::EnviaAtualizacoes) report.publishing = publicacao_;
    return report;
  });
}

// Returns without waiting for the worker; a caller about to use the database module must first see
// WaitUntilPaused return true.
void TThreadMonitoraPreco::Pause() { gate_.RequestPause(); }
void TThreadMonitoraPreco::Resume() { gate_.Resume(); }
bool TThreadMonitoraPreco::IsPaused() const { return gate_.IsPaused(); }

bool TThreadMonitoraPreco::WaitUntilPaused(std::chrono::milliseconds timeout) const {
  return gate_.WaitUntilPaused(timeout);
}

void TThreadMonitoraPreco::SetPausedCallback(PausedCallback callback) {
  gate_.SetPausedCallback(std::move(callback));
}

// The joinable test lets the destructor call this again after an explicit stop. It must not be
// called from an observer, which runs on the worker thread: a thread cannot join itself.
void TThreadMonitoraPreco::Stop() {
  gate_.RequestStop();
  if (thread_.joinable()) thread_.join();
}

// The stop is requested first, so once the interrupted step has failed the gate refuses the next
// one. The abandon flag is not reset afterwards.
void TThreadMonitoraPreco::StopNow() {
  gate_.RequestStop();
  abandon_transfers_ = true;
  dm_.EndCallsNow();
  if (thread_.joinable()) thread_.join();
}

bool TThreadMonitoraPreco::Finished() const { return finished_; }

void TThreadMonitoraPreco::SetStepObserver(StepObserver observer) { step_observer_.Set(std::move(observer)); }

void TThreadMonitoraPreco::SetStepReportObserver(StepReportObserver observer) {
  step_report_observer_.Set(std::move(observer));
}

void TThreadMonitoraPreco::SetCycleObserver(CycleObserver observer) {
  cycle_observer_.Set(std::move(observer));
}

bool TThreadMonitoraPreco::Active() const { return pActive; }

// Setting it to false during detection does not skip that cycle's publishing, since the flag is
// not tested between the steps.
void TThreadMonitoraPreco::SetActive(bool active) {
  pActive = active;
  gate_.Wake();  // a worker waiting after a cycle looks at Active again
}

std::int32_t TThreadMonitoraPreco::IntervalodeCiclo() const { return pacing_.Interval(); }
void TThreadMonitoraPreco::SetIntervalodeCiclo(std::int32_t milliseconds) {
  pacing_.SetInterval(milliseconds);
}

StationIdentity TThreadMonitoraPreco::Identity() const {
  const std::lock_guard guard(identity_lock_);
  return identity_;
}

void TThreadMonitoraPreco::SetIdentity(StationIdentity identity) {
  const std::lock_guard guard(identity_lock_);
  identity_ = std::move(identity);
}

std::string TThreadMonitoraPreco::NomHostTrabalho() const {
  const std::lock_guard guard(identity_lock_);
  return identity_.nom_host_trabalho;
}

// Changes the host alone; the other values stay those of the earlier load. The next DMConectar
// overwrites the host with the settings' HostClone, so the choice must be stored there too.
void TThreadMonitoraPreco::SetNomHostTrabalho(std::string host) {
  const std::lock_guard guard(identity_lock_);
  identity_.nom_host_trabalho = std::move(host);
}

// Takes effect at the next publishing run, since a run in progress works on its own copy.
void TThreadMonitoraPreco::SetHttpTransferSettings(HttpTransferSettings settings) {
  const std::lock_guard guard(identity_lock_);
  http_settings_ = std::move(settings);
}

}  // namespace vigilato
