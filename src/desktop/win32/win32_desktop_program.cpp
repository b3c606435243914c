#include "desktop/win32/win32_desktop_program.h"

#include <chrono>
#include <utility>

#include "app/error_box.h"
#include "app/service_status_file.h"
#include "app/service_view.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "desktop/win32/config_dialog.h"
#include "desktop/win32/main_window.h"
#include "desktop/win32/tray_module.h"
#include "desktop/win32/win32_main_thread.h"
#include "desktop/win32/win32_text.h"
#include "desktop/win32/win32_window.h"
#include "desktop/win32/win32_worker_control.h"
#include "log/daily_log.h"
#include "monitor/thread_monitora_preco.h"

namespace vigilato::win32_shell {
DesktopProgram::DesktopProgram(DesktopProgramOptions options)
    : options_(std::move(options)), session_(*this, options_.settings_file, options_.alias_file) {
  if (options_.service != nullptr) {
    session_.ViewService(
        *options_.service,
        options_.service_status_file.empty() ? ServiceStatusFile() : options_.service_status_file,
        options_.take_worker_guard);
  }
  RegisterWindowClass(kSessionWindowClass, ObjectWindowProc<DesktopProgram>, nullptr);
  // A hidden top-level window: the system asks only top-level windows about the end of the session.
  CreateWindowExW(WS_EX_TOOLWINDOW, kSessionWindowClass, L"Vigilato", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                  ProgramInstance(), this);
}

DesktopProgram::~DesktopProgram() {
  Shutdown();
  DestroyWindow(session_window_);
}

bool DesktopProgram::Start() { return session_.Start(); }

void DesktopProgram::Shutdown() { session_.Shutdown(); }

vigilato::WorkerControl& DesktopProgram::MakeMainWindow(TDM& dm, TSettings& settings,
                                                        TThreadMonitoraPreco& worker) {
  worker_control_ = std::make_unique<Win32WorkerControl>(worker);
  frm_principal_ = std::make_unique<TFrmPrincipal>(*worker_control_, dm, settings,
                                                   [this] { return session_.Status().Snapshot(); });
  return worker_control_->Model();
}

void DesktopProgram::PutTrayUp() {
  dm_thread_ =
      std::make_unique<TDMThread>(*frm_principal_, *worker_control_, *session_.Settings(), *session_.DM());
  dm_thread_->SetStatusSource([this] { return session_.Status().Snapshot(); });
}

void DesktopProgram::ViewService(ServiceView& view) {
  frm_principal_->ViewService(&view);
  dm_thread_->ViewService(&view);
  dm_thread_->SetStatusSource([&view] { return view.Snapshot(); });
  // The manager answers on the view's own thread: shown as soon as it comes, not at the next tick.
  view.OnAnswer([window = session_window_] { PostMessageW(window, kServiceAnswerMessage, 0, 0); });
}

void DesktopProgram::StopViewingService() {
  frm_principal_->ViewService(nullptr);
  dm_thread_->ViewService(nullptr);
  dm_thread_->SetStatusSource([this] { return session_.Status().Snapshot(); });
}

void DesktopProgram::ServiceAnswered() {
  // A refresh's dialog (a message of the service's) serves this thread's messages: the answers that come
  // meanwhile wait for the next one, and the view is never taken away under a refresh.
  if (serving_service_answer_ || dm_thread_ == nullptr || frm_principal_ == nullptr) return;
  serving_service_answer_ = true;
  RunReportingErrors([this] {
    dm_thread_->RefreshStatus();
    frm_principal_->Refresh();
  });
  serving_service_answer_ = false;
  RunReportingErrors([this] { session_.TakeWorkerIfServiceGone(); });
}

void DesktopProgram::ShowMainWindow() { frm_principal_->Show(); }

bool DesktopProgram::RunConfigDialog(TSettings& settings, TDM& dm, TThreadMonitoraPreco* worker) {
  if (!options_.edit_params) return false;
  return options_.edit_params(settings, dm, worker);
}

void DesktopProgram::ReportError(const std::string& text) {
  if (options_.show_startup_error) options_.show_startup_error(text);
}

void DesktopProgram::ReleaseViews() {
  dm_thread_.reset();
  frm_principal_.reset();
  worker_control_.reset();
}

void DesktopProgram::ServeEventsBriefly() { ServeMessagesBriefly(); }

void DesktopProgram::EndDialogs() {
  // The dialogs' loops end on the quit message posted once the worker has stopped (EndNow); until
  // then the thread goes on serving them, and a worker waiting for its message goes on at once.
  EndWaitsForMainThread();
}

void DesktopProgram::EndNow(const char* log_line) {
  if (session_.Ending()) return;
  // While the program ends, Windows' list of the programs that hold the end up says why (a few
  // seconds at most: the session waits for the worker only so long).
  ShutdownBlockReasonCreate(session_window_, Widen(kEndingReason).c_str());
  session_.EndInOrder();
  if (log_line != nullptr) GravaLog(log_line);
  ShutdownBlockReasonDestroy(session_window_);
  // Every modal loop, the system's message boxes included, ends on it and posts it again for the loop
  // below it, down to the thread's own.
  PostQuitMessage(0);
}

LRESULT DesktopProgram::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      // Never holds the session's end up: nothing of the program needs the user's word.
      return TRUE;
    case WM_ENDSESSION:
      // The session really ends, or an update closes the program (Restart Manager): the process may be
      // ended once this returns, so the worker and the database end here and now.
      if (wparam != FALSE) EndNow(EndSessionLogLine(lparam));
      return 0;
    case kServiceAnswerMessage:
      ServiceAnswered();
      return 0;
    case WM_CLOSE:
      // Asked from outside to close (taskkill without /F, the installer's upgrade): end in order, as
      // at the session's end.
      EndNow(nullptr);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

const char* DesktopProgram::EndSessionLogLine(LPARAM end_session_flags) {
  return (end_session_flags & ENDSESSION_CLOSEAPP) != 0 ? kClosedForUpdateLogLine : kSessionEndedLogLine;
}

int DesktopProgram::Run() {
  if (!Start()) return 1;
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchThreadMessage(message);
  Shutdown();
  return 0;
}

int RunDesktopProgram(DesktopProgramOptions options) { return DesktopProgram(std::move(options)).Run(); }

}  // namespace vigilato::win32_shell
