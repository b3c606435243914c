// Vigilato: the resident price monitor of a fuel station, for Windows. It has no command-line options;
// it runs until the session ends or it is closed from outside.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>

#include <optional>
#include <utility>

#include "app/desktop_role.h"
#include "app/desktop_session.h"
#include "app/error_box.h"
#include "config/alias_file.h"
#include "config/settings.h"
#include "desktop/win32/config_dialog.h"
#include "desktop/win32/win32_desktop_program.h"
#include "desktop/win32/win32_main_thread.h"
#include "desktop/win32/win32_text.h"
#include "desktop/win32/win32_user_notifier.h"
#include "platform/service_control.h"
#include "platform/single_instance.h"
#include "platform/worker_guard.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace vigilato;
  using namespace vigilato::win32_shell;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  const SingleInstanceGuard guard(TSettings::DefaultFileName().parent_path());
  if (guard.AnotherCopyRuns()) {
    MessageBoxW(nullptr, Widen(kAlreadyRunningMessage).c_str(), Widen(kErrorBoxTitle).c_str(),
                MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  // Where the Windows service runs the station's worker, this program is its view and takes no worker
  // guard: taken here, it would keep the service from its worker.
  ServiceControl service;
  const DesktopRole role = DesktopRoleHere(service);
  // One worker per station: held elsewhere, the program runs without one and its window says why.
  std::optional<WorkerGuard> worker_guard;
  if (role == DesktopRole::kRunWorker) worker_guard.emplace();

  int exit_code = 0;
  {
    const MainThreadCalls main_thread_calls;
    Win32UserNotifier notifier;
    InstallUserNotifier(&notifier);
    DesktopProgramOptions options;
    options.edit_params = ConfigDialogEditParams(DefaultAliasFilePath());
    options.show_startup_error = ShowErrorBox;
    if (role == DesktopRole::kViewService) {
      options.service = &service;
      options.take_worker_guard = [&worker_guard] {
        if (!worker_guard) worker_guard.emplace();
      };
    }
    exit_code = RunDesktopProgram(std::move(options));
    InstallUserNotifier(nullptr);
  }
  CoUninitialize();
  return exit_code;
}
