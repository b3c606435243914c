/*
 * Starts programs with or without administrator rights and reports failures as text lines.
 * RunElevated uses the runas verb and waits for the exit code; RunUnelevated does not wait and
 * picks its route by IsElevated. A child created directly by an elevated process would inherit the
 * elevated token, so in that case the desktop's Explorer is asked to start the program. That route
 * needs COM initialised on the calling thread.
 */
#include "elevation.h"

#include <windows.h>

#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "system_message.h"

bool IsElevated() {
  HANDLE token = nullptr;
  // A token that cannot be opened or queried counts as not elevated.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) &&
                        elevation.TokenIsElevated;
  CloseHandle(token);
  return elevated;
}

int RunElevated(const std::wstring& program, const std::wstring& arguments, Report& report) {
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof(run);
  // NOCLOSEPROCESS makes hProcess available for the wait below; NOASYNC keeps the call from
  // returning while the launch is still going on in the background.
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  run.lpVerb = L"runas";
  run.lpFile = program.c_str();
  run.lpParameters = arguments.c_str();
  run.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&run) || run.hProcess == nullptr) {
    // Read at once, before building the message can overwrite it.
    const DWORD error = GetLastError();
    report.Line(L'B', error == ERROR_CANCELLED
                          ? std::wstring(L"a elevação (permissão de administrador) foi recusada")
                          : L"o instalador não pôde ser executado como administrador (" +
                                SystemMessage(error) + L")");
    // A failure that left no error code must not come back as 0, which would read as success.
    return static_cast<int>(error == 0 ? ERROR_CANCELLED : error);
  }
  WaitForSingleObject(run.hProcess, INFINITE);
  // Stays 1, a failure, if the exit code cannot be read.
  DWORD status = 1;
  GetExitCodeProcess(run.hProcess, &status);
  CloseHandle(run.hProcess);
  return static_cast<int>(status);
}

namespace {

// Releases a COM interface at the end of its scope.
template <typename Interface>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  // A copy would release the same reference twice.
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  Interface* operator->() const { return pointer_; }
  // Out and OutVoid expose the raw pointer and release nothing, so use them only while it is still
  // null.
  Interface** Out() { return &pointer_; }
  void** OutVoid() { return reinterpret_cast<void**>(&pointer_); }
  explicit operator bool() const { return pointer_ != nullptr; }

 private:
  Interface* pointer_ = nullptr;
};

// The desktop shell's ShellExecute (IShellDispatch2 of the desktop's folder view), which starts programs
// in Explorer's process: as the user who logged on, unelevated.
HRESULT ShellExecuteAsDesktop(const std::wstring& program, const std::wstring& folder) {
  Com<IShellWindows> windows;
  HRESULT result = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                    windows.OutVoid());
  if (FAILED(result)) return result;
  VARIANT location{};
  VariantInit(&location);
  VARIANT root{};
  VariantInit(&root);
  long window = 0;
  Com<IDispatch> desktop;
  result = windows->FindWindowSW(&location, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.Out());
  // FindWindowSW answers S_FALSE when it finds no window, which FAILED does not catch; it becomes
  // E_FAIL so that the caller sees a failure.
  if (result != S_OK || !desktop) return FAILED(result) ? result : E_FAIL;
  // Each step below needs the interface obtained by the one before; on an early return the Com
  // destructors release those already held.
  Com<IServiceProvider> provider;
  if (FAILED(result = desktop->QueryInterface(IID_IServiceProvider, provider.OutVoid()))) return result;
  Com<IShellBrowser> browser;
  if (FAILED(result = provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.OutVoid())))
    return result;
  Com<IShellView> view;
  if (FAILED(result = browser->QueryActiveShellView(view.Out()))) return result;
  Com<IDispatch> background;
  if (FAILED(result = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.OutVoid())))
    return result;
  Com<IShellFolderViewDual> folder_view;
  if (FAILED(result = background->QueryInterface(IID_IShellFolderViewDual, folder_view.OutVoid())))
    return result;
  Com<IDispatch> application;
  if (FAILED(result = folder_view->get_Application(application.Out()))) return result;
  Com<IShellDispatch2> shell;
  if (FAILED(result = application->QueryInterface(IID_IShellDispatch2, shell.OutVoid()))) return result;
  BSTR file = SysAllocString(program.c_str());
  VARIANT arguments{};
  VariantInit(&arguments);
  VARIANT directory{};
  directory.vt = VT_BSTR;
  directory.bstrVal = SysAllocString(folder.c_str());
  VARIANT operation{};
  VariantInit(&operation);
  VARIANT show{};
  show.vt = VT_I4;
  show.lVal = SW_SHOWNORMAL;
  result = shell->ShellExecute(file, arguments, directory, operation, show);
  SysFreeString(file);
  // Frees the BSTR inside directory; file is a bare BSTR and needs its own SysFreeString. The
  // empty variants own nothing.
  VariantClear(&directory);
  return result;
}

}  // namespace

int RunUnelevated(const std::wstring& program, const std::wstring& folder, Report& report) {
  if (IsElevated()) {
    const HRESULT result = ShellExecuteAsDesktop(program, folder);
    if (FAILED(result)) {
      report.Line(L'B',
                  L"o programa não foi iniciado: o instalador roda como administrador e o Windows não "
                  L"o deixou iniciar como o usuário conectado (" +
                      SystemMessage(static_cast<DWORD>(result)) + L"); ele inicia no próximo logon");
      return 1;
    }
    report.Line(L'V', L"iniciado como o usuário conectado: " + program);
    return 0;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write to its command line, hence a modifiable string; the quotes keep a
  // path with spaces together as the child's first argument.
  std::wstring command = L"\"" + program + L"\"";
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &process)) {
    report.Line(L'B', L"o programa não foi iniciado (" + SystemMessage(GetLastError()) + L")");
    return 1;
  }
  // Closing the handles does not end the program; it runs on, and its exit code is not collected.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  report.Line(L'V', L"iniciado: " + program);
  return 0;
}
