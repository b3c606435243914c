// vigilato-service.exe: the monitoring worker as a Windows service, so prices go out with nobody logged
// on. A host of the one worker beside the desktop program and vigilato-headless, over the application
// model's UnattendedHost (app/worker_host.h): the same start-up, reload and end.
//
// It connects to the service control manager at once (StartServiceCtrlDispatcher before any database or
// network work) and reports RUNNING as soon as its settings are read and the worker guard checked: the
// database is the worker's to connect, on a thread of its own, and one that is down is retried by the
// worker, never a reason to fail. Every control is answered within the bound of the desktop program's
// end at log-off (kEndWaitLimit), whatever the worker or a connection is doing: STOP, SHUTDOWN and
// PRESHUTDOWN with STOP_PENDING at once and an orderly end (the worker stopped at its gate with its step
// cut short: a request in flight is abandoned, so nothing is marked that the price service did not
// accept; a connection being opened cut short too; the end logged; whatever is still busy past the
// bound, in a call that cannot be cut short, is left and the process ends without it), PAUSE and
// CONTINUE with the worker's pause gate (the window's "Parar" and "Iniciar"; a pause holds over a
// reload, app/worker_orders.h), PARAMCHANGE with the settings reload ("re-read Vigilato.ini and the
// station's identity", connected off the service's thread), and INTERROGATE. Its program lies in a
// folder only administrators write (%ProgramFiles%\Vigilato, with the Firebird client); the station's data
// folder is given on its command line (/DADOS="C:\Vigilato", service/data_folder.h) and is its working
// folder: Vigilato.ini is read there and its logs go to LOG there, as the desktop program's do. Without a
// data folder it can use, it refuses to start (service/refused_start.h).
//
// Where another process holds the station's worker guard it does not end: it reports RUNNING, says in
// its log and its status who holds the guard, tries again every kGuardRetryInterval and takes the
// worker once the guard is let go, so that nobody stops monitoring by holding it.
//
// The desktop program is its view: the service publishes what its worker has been doing in a status
// file in the data folder (STATUS\vigilato-service.status, app/service_status_file.h), rewritten every
// couple of seconds, with the messages the worker had for the user, which a service cannot show: its user
// notifier keeps them for the file and never opens a window. At start-up it logs which alias file
// (Cortessa.ini) it reads and where a user's virtualised copy of it differs.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/alias_file_report.h"
#include "app/service_message_notifier.h"
#include "app/service_status_file.h"
#include "app/service_status_publisher.h"
#include "app/worker_host.h"
#include "log/daily_log.h"
#include "platform/app_paths.h"
#include "platform/worker_guard.h"
#include "service/data_folder.h"
#include "service/refused_start.h"
#include "service/service_status.h"

namespace vigilato::service {
namespace {

using namespace std::chrono_literals;

// The name in the dispatch table; a service of its own process answers to whatever name it was
// installed under.
wchar_t kServiceName[] = L"Vigilato";
// The wait hints: a pause or a continue is settled within a loop of the service's thread; a stop
// within the end's bound, with some room.
constexpr DWORD kPendingHintMilliseconds = 3000;
constexpr DWORD kStopHintMilliseconds = static_cast<DWORD>(kEndWaitLimit.count()) + 2000;
constexpr auto kGuardRetryInterval = 30s;
constexpr const char* kStoppedLogLine = "Serviço parado: monitor encerrado";
constexpr const char* kSystemEndLogLine = "Fim do Windows: serviço encerrado";
constexpr const char* kGuardWaitLogSuffix = " O serviço tenta de novo a cada 30 s.";
constexpr const char* kGuardTakenLogLine = "O monitor de preços foi liberado: o serviço passa a monitorar";

// The notifier in use for as long as this lives (the host, made after it, is gone before it).
class NotifierInstalled {
 public:
  explicit NotifierInstalled(UserNotifier& notifier) { InstallUserNotifier(&notifier); }
  ~NotifierInstalled() { InstallUserNotifier(nullptr); }
  NotifierInstalled(const NotifierInstalled&) = delete;
  NotifierInstalled& operator=(const NotifierInstalled&) = delete;
};

class Service {
 public:
  explicit Service(SERVICE_STATUS_HANDLE handle) : status_(handle) {}

  void Run();
  DWORD OnControl(DWORD control);

 private:
  // The service's life up to its end. Returns with the host, the guard and the notifier torn down;
  // where something is still busy past the end's bound it reports STOPPED and ends the process itself
  // instead of waiting for it.
  void Monitor();
  // Starts the worker when the guard is free; otherwise logs (once) who holds it. Whether it runs.
  bool TryToTakeTheWorker(WorkerGuard& guard, UnattendedHost& host, bool first_try);
  void FollowPauseAndContinue(const UnattendedHost& host);
  // The host while the control handler may call into it; null before start-up and from the end on.
  // The handler calls into it under the lock, so the end never destroys it under a call.
  void Expose(UnattendedHost* host);

  ServiceStatus status_;
  std::atomic<bool> end_{false};
  std::atomic<bool> system_ends_{false};  // set before end_
  std::mutex host_lock_;
  UnattendedHost* host_ = nullptr;
};

void Service::Expose(UnattendedHost* host) {
  const std::lock_guard lock(host_lock_);
  host_ = host;
}

void Service::Run() {
  status_.Pending(SERVICE_START_PENDING, kPendingHintMilliseconds);
  try {
    Monitor();
  } catch (const std::exception& error) {
    GravaLog(std::string("Erro ao iniciar o serviço: ") + error.what());
    status_.Settled(SERVICE_STOPPED, 1);
    return;
  }
  // Reported last, once the host and the guard are gone: the manager may end the process as soon as it
  // is told, and a start right after finds the guard free. What a worker left busy was doing is lost
  // only as a step is when the machine goes off: its transaction is rolled back by the server, and what
  // it had not marked stays pending for the next start.
  status_.Settled(SERVICE_STOPPED);
}

void Service::Monitor() {
  // What the worker would show the user goes into the status the desktop program reads: a service
  // shows no window.
  ServiceMessageNotifier notifier;
  const NotifierInstalled installed(notifier);
  WorkerGuard guard;
  auto host = std::make_unique<UnattendedHost>(guard);
  ServiceStatusPublisher publisher(ServiceStatusFile(), GetCurrentProcessId());
  LogAliasFileInUse(host->Host().AliasFile());
  bool worker_taken = TryToTakeTheWorker(guard, *host, true);
  auto next_try = std::chrono::steady_clock::now() + kGuardRetryInterval;
  publisher.Publish(*host, notifier, std::chrono::system_clock::now());
  Expose(host.get());
  // The settings are read and the guard checked: the database is the worker's to connect.
  if (!end_) status_.Settled(SERVICE_RUNNING);
  // The requests and the stop wake Serve.
  while (!end_ && !host->WorkerEnded()) {
    host->Serve(1s);
    if (!worker_taken && std::chrono::steady_clock::now() >= next_try) {
      next_try = std::chrono::steady_clock::now() + kGuardRetryInterval;
      // The handler may call into the host meanwhile: a start-up that fails now (a settings file that
      // cannot be read) is logged and tried again, never let out past it.
      try {
        worker_taken = TryToTakeTheWorker(guard, *host, false);
      } catch (const std::exception& error) {
        GravaLog(std::string("Erro ao iniciar o serviço: ") + error.what());
      }
    }
    FollowPauseAndContinue(*host);
    publisher.PublishIfDue(*host, notifier, std::chrono::system_clock::now());
  }
  Expose(nullptr);
  status_.Pending(SERVICE_STOP_PENDING, kStopHintMilliseconds);
  // A stop waits no longer than the end of the session does: neither a technician nor an upgrade waits
  // on the price service's time-out, nor on a server that does not answer.
  const auto deadline = std::chrono::steady_clock::now() + kEndWaitLimit;
  const bool all_ended = host->End(true, system_ends_ ? kSystemEndLogLine : kStoppedLogLine, deadline);
  publisher.Publish(*host, notifier, std::chrono::system_clock::now());
  if (!all_ended) {
    // The host's destructor would wait for what is still busy: the process ends here instead, with the
    // notifier still in place for a worker that reports meanwhile.
    status_.Settled(SERVICE_STOPPED);
    TerminateProcess(GetCurrentProcess(), 0);
  }
  host.reset();
}

bool Service::TryToTakeTheWorker(WorkerGuard& guard, UnattendedHost& host, bool first_try) {
  if (!first_try && !guard.TryAgain()) return false;
  if (host.Begin() == UnattendedHost::StartResult::kRefused) {
    if (first_try) GravaLog(WorkerRunsElsewhereText(guard) + kGuardWaitLogSuffix);
    return false;
  }
  if (!first_try) GravaLog(kGuardTakenLogLine);
  // A pause the manager settled while the worker waited for the guard holds.
  const DWORD current = status_.Current();
  if (current == SERVICE_PAUSED || current == SERVICE_PAUSE_PENDING) host.RequestPause();
  return true;
}

// A pause is settled once the worker waits at its gate, a continue as soon as the worker is to run
// (a reload that holds it at its gate lets it go when it is done); meanwhile the manager sees the
// checkpoints go on. A service waiting for the guard has no worker: it pauses and continues at once.
void Service::FollowPauseAndContinue(const UnattendedHost& host) {
  const DWORD current = status_.Current();
  if (current == SERVICE_PAUSE_PENDING) {
    if (!host.RunWanted() && host.CurrentState() == WorkerControl::State::Paused) {
      status_.Settled(SERVICE_PAUSED);
    } else {
      status_.Pending(SERVICE_PAUSE_PENDING, kPendingHintMilliseconds);
    }
  } else if (current == SERVICE_CONTINUE_PENDING && (host.RunWanted() || host.Host().Worker() == nullptr)) {
    status_.Settled(SERVICE_RUNNING);
  }
}

// On the dispatcher's thread: every request goes to the service's thread, which carries it out; the
// manager hears the pending state at once.
DWORD Service::OnControl(DWORD control) {
  const std::lock_guard lock(host_lock_);
  UnattendedHost* host = host_;
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
    case SERVICE_CONTROL_PRESHUTDOWN:
      system_ends_ = control != SERVICE_CONTROL_STOP;
      end_ = true;
      status_.Pending(SERVICE_STOP_PENDING, kStopHintMilliseconds);
      if (host != nullptr) host->Wake();
      return NO_ERROR;
    case SERVICE_CONTROL_PAUSE:
      if (host == nullptr) return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
      status_.Pending(SERVICE_PAUSE_PENDING, kPendingHintMilliseconds);
      host->RequestPause();
      return NO_ERROR;
    case SERVICE_CONTROL_CONTINUE:
      if (host == nullptr) return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
      status_.Pending(SERVICE_CONTINUE_PENDING, kPendingHintMilliseconds);
      host->RequestContinue();
      return NO_ERROR;
    case SERVICE_CONTROL_PARAMCHANGE:
      if (host == nullptr) return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
      host->RequestReload();
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;  // the manager keeps the status last reported
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

// One service runs in the process; it lives until the process ends, since the dispatcher may call the
// handler until then.
std::optional<Service> the_service;
std::atomic<Service*> registered{nullptr};

DWORD WINAPI OnControl(DWORD control, DWORD /*event*/, LPVOID /*data*/, LPVOID /*context*/) {
  Service* service = registered;
  if (service == nullptr)
    return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
  return service->OnControl(control);
}

void WINAPI ServiceMain(DWORD /*argc*/, LPWSTR* /*argv*/) {
  const SERVICE_STATUS_HANDLE handle = RegisterServiceCtrlHandlerExW(kServiceName, OnControl, nullptr);
  if (handle == nullptr) return;
  the_service.emplace(handle);
  registered = &*the_service;
  the_service->Run();
}

}  // namespace
}  // namespace vigilato::service

int wmain(int argc, wchar_t** argv) {
  using namespace vigilato::service;
  // No DLL is ever looked for in the working folder, the station's data folder, which users write.
  SetDllDirectoryW(L"");
  // The station's data folder comes from the service's registration, never from where the program lies;
  // it is the working folder, so the logs go to its LOG, and the settings and the status are found there.
  static DataFolders data_folders;
  const std::optional<std::wstring> data_folder = DataFolderArgument(argc, argv);
  std::wstring refusal = data_folders.Open(data_folder.value_or(L""));
  if (refusal.empty() && !SetCurrentDirectoryW(data_folder->c_str()))
    refusal = L"a pasta de dados " + *data_folder + L" não pôde ser a pasta de trabalho";
  if (refusal.empty()) vigilato::UseSettingsFolder(*data_folder);
  SetRefusal(refusal);
  SERVICE_TABLE_ENTRYW table[] = {{kServiceName, refusal.empty() ? ServiceMain : RefusedServiceMain},
                                  {nullptr, nullptr}};
  if (StartServiceCtrlDispatcherW(table)) return 0;
  if (GetLastError() == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
    std::fprintf(stderr,
                 "vigilato-service: runs only as a Windows service, started by the service control manager "
                 "(sc create Vigilato binPath= \"\\\"C:\\Program Files\\Vigilato\\vigilato-service.exe\\\" "
                 "/DADOS=\\\"C:\\Vigilato\\\"\" start= delayed-auto)\n");
  }
  return 1;
}
