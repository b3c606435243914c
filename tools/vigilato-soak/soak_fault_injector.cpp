/*
 * Runs one background thread that wakes at random intervals, draws one of fourteen outcomes and
 * sends the simulator a new set of faults each round. Two of the outcomes strike the database
 * instead. The thread and its callers share the stop flag and the counters, both guarded by lock_.
 * Stop() ends the thread first and clears the simulator's faults after it.
 */
#include "soak_fault_injector.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>

#include "data/database_module.h"
#include "data/fb_query.h"
#include "soak_service_process.h"

namespace vigilato {

// thread_ is declared last, so the other members are ready before Run() uses them.
SoakFaultInjector::SoakFaultInjector(SoakServiceProcess& service, std::filesystem::path alias_file,
                                     std::string alias, int service_timeout_seconds, std::uint64_t seed,
                                     std::string restart_server_command)
    : service_(service),
      alias_file_(std::move(alias_file)),
      alias_(std::move(alias)),
      service_timeout_seconds_(service_timeout_seconds),
      restart_server_command_(std::move(restart_server_command)),
      random_(seed),
      thread_([this] { Run(); }) {}

SoakFaultInjector::~SoakFaultInjector() { Stop(); }

// The flag is set under the lock so that Run() cannot miss it between testing it and going to
// sleep. Faults are cleared after the join, or a round still under way could set new ones.
// joinable() lets the destructor call this again.
void SoakFaultInjector::Stop() {
  {
    const std::lock_guard guard(lock_);
    stop_ = true;
  }
  stop_changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  SetFaults({});
}

std::map<std::string, long> SoakFaultInjector::Injected() const {
  const std::lock_guard guard(lock_);
  return injected_;
}

void SoakFaultInjector::Count(const std::string& kind) {
  const std::lock_guard guard(lock_);
  ++injected_[kind];
}

void SoakFaultInjector::Run() {
  std::uniform_int_distribution<int> pause_ms(2000, 8000);
  std::unique_lock guard(lock_);
  while (!stop_changed_.wait_for(guard, std::chrono::milliseconds(pause_ms(random_)),
                                 [this] { return stop_; })) {
    // InjectOne() reaches Count(), which takes the same non-recursive lock, so it must be free
    // here.
    guard.unlock();
    InjectOne();
    guard.lock();
  }
}

void SoakFaultInjector::InjectOne() {
  std::uniform_int_distribution<int> pick(0, 13);
  SimFaults faults;
  switch (pick(random_)) {
    case 0:
      faults.fixed_status = 500;
      Count("status 500");
      break;
    case 1:
      faults.fixed_status = 429;
      Count("status 429");
      break;
    case 2:
      faults.fixed_status = 301;
      faults.location = service_.BaseUrl() + "/";
      Count("status 301");
      break;
    case 3:
      faults.fixed_status = 503;
      Count("status 503");
      break;
    case 4:
      // With a time-out of 5 seconds the delay is (5 + 3) * 1000 = 8000 ms.
      faults.delay_ms = (service_timeout_seconds_ + 3) * 1000;
      Count("slower than the time-out");
      break;
    case 5:
      faults.cut_body = true;
      Count("connection cut mid-body");
      break;
    case 6:
      faults.broken_body = true;
      Count("body that is no JSON");
      break;
    case 7:
      faults.object_body = true;
      Count("object instead of a list");
      break;
    case 8:
      faults.large_body_bytes = 10u << 20;
      Count("10 MB reply");
      break;
    case 9:
      faults.failure_share = 0.3;
      // Drawn from the injector's own generator, so the constructor's seed decides it too.
      faults.seed = random_();
      Count("30% of requests fail");
      break;
    case 10:
      KillOtherAttachments();
      break;
    case 11:
      RestartServer();
      break;
    default:
      Count("no fault");
      break;
  }
  // After a database outcome or none, this sends a default set in place of the last round's
  // faults.
  SetFaults(faults);
}

// Lets no standard exception out: one leaving the thread or the destructor would end the program.
void SoakFaultInjector::SetFaults(const SimFaults& faults) {
  try {
    service_.SetFaults(faults);
  } catch (const std::exception&) {
    Count("faults not taken by the simulator");
  }
}

void SoakFaultInjector::KillOtherAttachments() {
  try {
    TDM dm(alias_file_);
    dm.ConectaBD(alias_);
    const std::unique_ptr<FbQuery> kill = dm.NewQueryAlteracao();
    // Spares the attachment that runs the statement, which must still commit.
    kill->SetSql("delete from mon$attachments where mon$attachment_id <> current_connection");
    dm.IniciaTransacaoAlteracao();
    kill->ExecSQL();
    dm.ConfirmaTransacao();
    Count("database attachments killed");
  } catch (const std::exception&) {
    Count("database kill failed");
  }
}

// The server gone for a few seconds, every attachment with it, as when a station's server is restarted.
void SoakFaultInjector::RestartServer() {
  if (restart_server_command_.empty()) {
    Count("no fault");
    return;
  }
  // Blocks until the command returns, so a Stop() meanwhile waits that long in its join.
  const int status = std::system(restart_server_command_.c_str());
  Count(status == 0 ? "database server stopped and started" : "database server restart failed");
}

}  // namespace vigilato
