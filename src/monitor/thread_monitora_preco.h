// The monitoring worker: its own thread runs the cycle (detection pass, then publishing), and it holds
// the station's identity both steps need, loaded from the station database by DMConectar.
//
// The worker is created paused. The user interface pauses and resumes it; a pause takes effect only at
// a safe point (before a cycle or between the two steps), where the worker holds no lock and is inside
// no database operation. While paused it touches neither the database module nor the settings, so the
// interface may use both then. The worker must be stopped (Stop or destruction) before the database
// module and the settings it was given are destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "monitor/cycle_pacing.h"
#include "monitor/observer_slot.h"
#include "monitor/pause_gate.h"
#include "monitor/price_detection.h"
#include "monitor/station_identity.h"
#include "monitor/unpriced_items.h"
#include "publish/http_transfer.h"
#include "publish/publishing_step.h"

namespace vigilato {

class TDM;
class TSettings;

class TThreadMonitoraPreco {
 public:
  enum class Step { MonitorarPrecos, EnviaAtualizacoes };

  // How one cycle ended; `next_wait` is the wait before the next cycle.
  struct CycleReport {
    bool monitorar_precos_failed = false;
    bool envia_atualizacoes_failed = false;
    // The detection pass recorded a row, or the publishing run sent a full batch: more work may be
    // waiting, so the next cycle starts at once.
    bool busy = false;
    std::chrono::milliseconds duration{0};  // the two steps, without a pause between them
    std::chrono::milliseconds next_wait{0};
    // The text the cycle's last failing step wrote to the monitor log; empty when none failed.
    std::string error_text;
  };

  // What a step did, handed over after each step on the worker thread.
  struct StepReport {
    Step step = Step::MonitorarPrecos;
    bool failed = false;
    std::string error_text;        // what the step logged when it failed
    bool connected = false;        // the database module's connection once the step was over
    DetectionOutcome detection;    // MonitorarPrecos: what the pass did, when it ended
    PublishingOutcome publishing;  // EnviaAtualizacoes: as far as the run got
  };

  using PausedCallback = PauseGate::PausedCallback;
  using StepObserver = std::function<void(Step)>;
  using CycleObserver = std::function<void(const CycleReport&)>;
  using StepReportObserver = std::function<void(const StepReport&)>;

  TThreadMonitoraPreco(TDM& dm, TSettings& settings);
  ~TThreadMonitoraPreco();  // stops and joins the thread
  TThreadMonitoraPreco(const TThreadMonitoraPreco&) = delete;
  TThreadMonitoraPreco& operator=(const TThreadMonitoraPreco&) = delete;

  // Connects the database module with the settings' alias and loads the station's identity for the
  // settings' host. Errors propagate; values loaded before the error keep their new contents.
  void DMConectar();

  // The two steps of a cycle. The cycle calls them on the worker thread; anyone else may call them only
  // while the worker is paused. An item the detection pass finds without a price is logged once, when
  // it loses its price; it does not make the step fail.
  void MonitorarPrecos();
  void EnviaAtualizacoes();

  // Pause and resume at the safe points.
  void Pause();
  void Resume();
  bool IsPaused() const;
  bool WaitUntilPaused(std::chrono::milliseconds timeout) const;
  // Reports "paused" (true) and "running" (false) from the worker thread.
  void SetPausedCallback(PausedCallback callback);

  // Ends the thread at its next safe point and waits for it. A running step is finished first.
  void Stop();
  // The same with a running step cut short, for the end of the session, when the system waits only
  // seconds: its request to the service is abandoned and its call into the database ended, so it fails
  // at once (nothing the service did not accept is marked) and is logged as failed.
  void StopNow();
  // True when the thread body has returned (Active found false, or stopped).
  bool Finished() const;

  // Hooks called on the worker thread: before each step, after each step, after each cycle.
  void SetStepObserver(StepObserver observer);
  void SetStepReportObserver(StepReportObserver observer);
  void SetCycleObserver(CycleObserver observer);

  // The cycle goes on while Active is true; it is tested before every cycle.
  bool Active() const;
  void SetActive(bool active);
  // The wait after a quiet cycle (at least; see CyclePacing), in milliseconds.
  std::int32_t IntervalodeCiclo() const;
  void SetIntervalodeCiclo(std::int32_t milliseconds);
  // The station's identity as the steps read it now, whole.
  StationIdentity Identity() const;
  // The host this computer works as: the configuration dialog sets it when the user picks another; the
  // next DMConectar reads the host parameters for it.
  std::string NomHostTrabalho() const;
  void SetNomHostTrabalho(std::string host);
  // How the publishing step reaches the price service (the program's time-outs by default); tests and
  // the soak run shorten the time-out so a hanging service costs seconds.
  void SetHttpTransferSettings(HttpTransferSettings settings);

 private:
  void Execute();
  // Runs one step, logging its error with `log_prefix`; true when it raised.
  bool RunStep(Step step, void (TThreadMonitoraPreco::*body)(), const char* log_prefix);
  // The step's body with its error logged and recovered from; true when it raised nothing.
  bool RunStepBody(void (TThreadMonitoraPreco::*body)(), const char* log_prefix);
  void ReportStep(Step step, bool failed);
  void SetIdentity(StationIdentity identity);

  TDM& dm_;
  TSettings& settings_;

  // Written whole by DMConectar (the host also by the configuration dialog), read whole by each step.
  mutable std::mutex identity_lock_;
  StationIdentity identity_;
  HttpTransferSettings http_settings_;  // under identity_lock_ too
  std::atomic<bool> pActive{false};
  // Set by StopNow; the publishing step's transfers watch it.
  std::atomic<bool> abandon_transfers_{false};

  // Worker thread only (or a caller of the steps while the worker is paused).
  UnpricedItems sem_preco_;
  DetectionOutcome deteccao_;     // of the last detection pass
  PublishingOutcome publicacao_;  // of the last publishing run, as far as it got
  std::string ultimo_erro_;       // what the last failing step of this cycle logged

  PauseGate gate_;
  CyclePacing pacing_;
  ObserverSlot<Step> step_observer_;
  ObserverSlot<StepReport> step_report_observer_;
  ObserverSlot<CycleReport> cycle_observer_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace vigilato
