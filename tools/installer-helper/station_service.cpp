#include "station_service.h"

#include <windows.h>

#include <sddl.h>

#include <functional>
#include <vector>

#include "folder_rights.h"
#include "service_sid.h"
#include "system_message.h"

namespace station_service {
namespace {

constexpr wchar_t kServiceName[] = L"Vigilato";
constexpr wchar_t kDisplayName[] = L"Vigilato";
constexpr wchar_t kServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\Vigilato";
constexpr wchar_t kDescription[] =
    L"Monitora as alterações de preço do banco de dados do posto e as envia ao serviço de preços, também "
    L"sem usuário conectado. O programa Vigilato, iniciado com o Windows, mostra e controla este serviço.";
constexpr wchar_t kProgramName[] = L"vigilato-service.exe";
// How the service is told the station's data folder (service/data_folder.h).
constexpr wchar_t kDataFolderSwitch[] = L"/DADOS=";
// A least-privilege account of Windows' own: no password, no rights beyond a user's, anonymous on the
// network (the station's database and the price service need none).
constexpr wchar_t kAccount[] = L"NT AUTHORITY\\LocalService";
// The manager's defaults for the system, administrators and authenticated users, and for the users
// logged on at the station (IU) what the desktop program needs to be the service's control without an
// administrator: start, stop, pause and continue (PARAMCHANGE goes with them), its state, interrogate,
// its configuration, and the program's own controls.
constexpr wchar_t kServiceSecurity[] =
    L"D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWLOCRRC;;;AU)"
    L"(A;;CCLCRPWPDTLOCR;;;IU)";
// The only privilege the service keeps in its process (Windows takes every other one from it, the
// account's SeImpersonatePrivilege among them): the one every process needs to walk folders.
constexpr wchar_t kRequiredPrivileges[] = L"SeChangeNotifyPrivilege\0";
// The rights of the folders, with the service's own SID (NT SERVICE\Vigilato, in the service's process with
// the SID type "unrestricted") in place of %1: the Administrators own each, none inherits from above.
// The program folder: only administrators (and the system) change what the service runs; users and the
// service read and run it.
constexpr wchar_t kProgramFolderSecurity[] =
    L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICI;0x1200a9;;;%1)";
// LOG, shared by the desktop program and the service: both make and change the log files in it, nobody but
// administrators removes, renames or re-rights the folder itself (so it is never swapped for a link).
constexpr wchar_t kLogFolderSecurity[] =
    L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1200ab;;;%1)(A;OIIO;0x1301bf;;;%1)(A;;0x1200ab;;;BU)"
    L"(A;OIIO;0x1301bf;;;BU)";
// The status the service leaves for the desktop program: written by the service (and administrators),
// read by the station's users, never written by them.
constexpr wchar_t kStatusFolderSecurity[] =
    L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;%1)(A;OICI;0x1200a9;;;BU)";
constexpr DWORD kReadExecute = 0x1200a9;  // read and execute
// Restarts after a crash or a failing end: soon, again a little later, then every five minutes (the last
// action repeats); a day without failure starts the count again.
constexpr DWORD kFailureCountResetSeconds = 24 * 60 * 60;
constexpr DWORD kRestartDelaysMs[] = {10 * 1000, 60 * 1000, 5 * 60 * 1000};
constexpr DWORD kStopWaitMs = 60 * 1000;

class Handle {
 public:
  explicit Handle(SC_HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != nullptr) CloseServiceHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  SC_HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  SC_HANDLE handle_;
};

DWORD Succeeded(BOOL done) { return done ? ERROR_SUCCESS : GetLastError(); }

// An argument of a command line in quotes, as a program's start-up code reads it back: backslashes
// before the closing quote doubled ("C:\\" stays C:\\).
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"" + argument;
  for (auto at = argument.size(); at > 0 && argument[at - 1] == L'\\'; --at) quoted += L'\\';
  return quoted + L"\"";
}

std::wstring WithServiceSid(const std::wstring& sddl, const std::wstring& sid) {
  std::wstring result = sddl;
  for (auto at = result.find(L"%1"); at != std::wstring::npos; at = result.find(L"%1", at + sid.size()))
    result.replace(at, 2, sid);
  return result;
}

std::wstring StateName(DWORD state) {
  switch (state) {
    case SERVICE_STOPPED:
      return L"parado";
    case SERVICE_START_PENDING:
      return L"iniciando";
    case SERVICE_STOP_PENDING:
      return L"parando";
    case SERVICE_RUNNING:
      return L"em execução";
    case SERVICE_CONTINUE_PENDING:
      return L"continuando";
    case SERVICE_PAUSE_PENDING:
      return L"pausando";
    case SERVICE_PAUSED:
      return L"pausado";
    default:
      return L"desconhecido";
  }
}

// The registered service with `access`, or null with why in `error` (ERROR_SERVICE_DOES_NOT_EXIST when
// there is none).
SC_HANDLE OpenStationService(DWORD access, DWORD& error) {
  const Handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) {
    error = GetLastError();
    return nullptr;
  }
  SC_HANDLE service = OpenServiceW(manager.get(), kServiceName, access);
  error = service == nullptr ? GetLastError() : ERROR_SUCCESS;
  return service;
}

DWORD CreateOrUpdate(const std::wstring& command, SC_HANDLE& service) {
  const Handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
  if (!manager) return GetLastError();
  service = OpenServiceW(manager.get(), kServiceName, SERVICE_ALL_ACCESS);
  if (service != nullptr) {
    return Succeeded(ChangeServiceConfigW(service, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                          SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr,
                                          kAccount, L"", kDisplayName));
  }
  service = CreateServiceW(manager.get(), kServiceName, kDisplayName, SERVICE_ALL_ACCESS,
                           SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                           command.c_str(), nullptr, nullptr, nullptr, kAccount, L"");
  return service != nullptr ? ERROR_SUCCESS : GetLastError();
}

// A service manager that does not take the setting through its function (Wine's) reads it at boot from
// the service's key, where Windows' own keeps it.
DWORD SetDelayedStart(SC_HANDLE service) {
  SERVICE_DELAYED_AUTO_START_INFO delayed{TRUE};
  const DWORD result =
      Succeeded(ChangeServiceConfig2W(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &delayed));
  if (result != ERROR_INVALID_LEVEL) return result;
  const DWORD on = 1;
  return static_cast<DWORD>(
      RegSetKeyValueW(HKEY_LOCAL_MACHINE, kServiceKey, L"DelayedAutoStart", REG_DWORD, &on, sizeof(on)));
}

DWORD SetDescription(SC_HANDLE service) {
  std::wstring text = kDescription;
  SERVICE_DESCRIPTIONW description{text.data()};
  return Succeeded(ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &description));
}

DWORD SetRecovery(SC_HANDLE service) {
  std::vector<SC_ACTION> actions;
  for (const DWORD delay : kRestartDelaysMs) actions.push_back({SC_ACTION_RESTART, delay});
  SERVICE_FAILURE_ACTIONSW failure{};
  failure.dwResetPeriod = kFailureCountResetSeconds;
  failure.cActions = static_cast<DWORD>(actions.size());
  failure.lpsaActions = actions.data();
  return Succeeded(ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure));
}

// A stop that reports a failure (the service's own exit code other than 0) counts as a failure too, not
// only a crash.
DWORD SetRecoveryOnFailingEnd(SC_HANDLE service) {
  SERVICE_FAILURE_ACTIONS_FLAG flag{TRUE};
  return Succeeded(ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &flag));
}

DWORD SetServiceSecurity(SC_HANDLE service) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kServiceSecurity, SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return GetLastError();
  }
  const DWORD result = Succeeded(SetServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, descriptor));
  LocalFree(descriptor);
  return result;
}

// What the report adds to the rights of a folder where they cannot be read back to check them.
std::wstring RightsNote() {
  return FolderRightsKept() ? std::wstring()
                            : std::wstring(L" (não conferidas: o Wine não guarda permissões)");
}

// Where the manager does not keep a setting through its function (Wine's), it is written where Windows'
// own keeps it, in the service's key, and read from there at the next start.
DWORD SetInServiceKey(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  return static_cast<DWORD>(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kServiceKey, name, type, data, size));
}

std::vector<BYTE> QueryConfig2(SC_HANDLE service, DWORD level) {
  DWORD size = 0;
  QueryServiceConfig2W(service, level, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !QueryServiceConfig2W(service, level, buffer.data(), size, &size)) buffer.clear();
  return buffer;
}

DWORD SetRequiredPrivileges(SC_HANDLE service) {
  std::wstring privileges(kRequiredPrivileges, std::size(kRequiredPrivileges));
  SERVICE_REQUIRED_PRIVILEGES_INFOW info{privileges.data()};
  ChangeServiceConfig2W(service, SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO, &info);
  const std::vector<BYTE> read = QueryConfig2(service, SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO);
  if (!read.empty()) {
    const auto* kept = reinterpret_cast<const SERVICE_REQUIRED_PRIVILEGES_INFOW*>(read.data());
    if (kept->pmszRequiredPrivileges != nullptr &&
        std::wstring(kept->pmszRequiredPrivileges) == L"SeChangeNotifyPrivilege" &&
        kept->pmszRequiredPrivileges[std::wstring(kept->pmszRequiredPrivileges).size() + 1] == L'\0') {
      return ERROR_SUCCESS;
    }
  }
  return SetInServiceKey(L"RequiredPrivileges", REG_MULTI_SZ, privileges.data(),
                         static_cast<DWORD>(privileges.size() * sizeof(wchar_t)));
}

DWORD SetServiceSidType(SC_HANDLE service) {
  SERVICE_SID_INFO info{SERVICE_SID_TYPE_UNRESTRICTED};
  ChangeServiceConfig2W(service, SERVICE_CONFIG_SERVICE_SID_INFO, &info);
  const std::vector<BYTE> read = QueryConfig2(service, SERVICE_CONFIG_SERVICE_SID_INFO);
  if (read.size() >= sizeof(SERVICE_SID_INFO) &&
      reinterpret_cast<const SERVICE_SID_INFO*>(read.data())->dwServiceSidType ==
          SERVICE_SID_TYPE_UNRESTRICTED) {
    return ERROR_SUCCESS;
  }
  const DWORD type = SERVICE_SID_TYPE_UNRESTRICTED;
  return SetInServiceKey(L"ServiceSidType", REG_DWORD, &type, sizeof(type));
}

// What a setting gives: empty when it was applied, else why not.
std::wstring Outcome(DWORD result) {
  return result == ERROR_SUCCESS ? std::wstring() : SystemMessage(result);
}

struct Setting {
  std::wstring what;
  std::function<std::wstring()> apply;
  bool needed;  // without it the service cannot do its work; otherwise a warning
};

}  // namespace

int Installed(Report& report) {
  DWORD error = ERROR_SUCCESS;
  const Handle service(OpenStationService(SERVICE_QUERY_CONFIG, error));
  if (!service) return 1;
  DWORD size = 0;
  QueryServiceConfigW(service.get(), nullptr, 0, &size);
  std::vector<BYTE> buffer(size == 0 ? sizeof(QUERY_SERVICE_CONFIGW) : size);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  const bool known = QueryServiceConfigW(service.get(), config, static_cast<DWORD>(buffer.size()), &size) &&
                     config->lpBinaryPathName;
  report.Line(L'I', known ? std::wstring(config->lpBinaryPathName) : std::wstring(kServiceName));
  return 0;
}

int PrepareProgramFolder(const std::wstring& folder, Report& report) {
  const std::wstring sid = ServiceSidText(kServiceName);
  const std::wstring problem =
      sid.empty()
          ? std::wstring(L"o SID do serviço não pôde ser calculado")
          : SetProtectedFolder(folder, WithServiceSid(kProgramFolderSecurity, sid), ForeignOwner::kTakeOver);
  if (!problem.empty()) {
    report.Line(L'B', L"pasta do programa do serviço: " + problem);
    return 1;
  }
  report.Line(L'V', L"pasta do programa do serviço: " + folder +
                        L", que só administradores alteram (usuários e o serviço leem e executam): " +
                        WithServiceSid(kProgramFolderSecurity, sid) + RightsNote());
  return 0;
}

int Register(const std::wstring& program_folder, const std::wstring& data_folder, Report& report) {
  const std::wstring command =
      Quoted(program_folder + L"\\" + kProgramName) + L" " + kDataFolderSwitch + Quoted(data_folder);
  SC_HANDLE raw = nullptr;
  const DWORD created = CreateOrUpdate(command, raw);
  const Handle service(raw);
  if (created != ERROR_SUCCESS) {
    report.Line(L'B', L"o serviço Vigilato não pôde ser registrado (" + SystemMessage(created) + L")");
    return 1;
  }
  report.Line(L'V', L"registrado: " + command + L", conta " + kAccount);
  const std::wstring sid = ServiceSidText(kServiceName);
  std::vector<unsigned char> sid_bytes = ServiceSid(kServiceName);
  const auto folder_rights = [&](const std::wstring& folder, const wchar_t* sddl, ForeignOwner foreign) {
    return sid.empty() ? std::wstring(L"o SID do serviço não pôde ser calculado")
                       : SetProtectedFolder(folder, WithServiceSid(sddl, sid), foreign);
  };
  const SC_HANDLE handle = service.get();
  const std::vector<Setting> settings = {
      {L"início automático atrasado", [&] { return Outcome(SetDelayedStart(handle)); }, true},
      {L"descrição", [&] { return Outcome(SetDescription(handle)); }, false},
      {L"recuperação: reiniciar após 10 s, 1 min e a cada 5 min",
       [&] { return Outcome(SetRecovery(handle)); }, false},
      {L"recuperação também quando o serviço termina com erro",
       [&] { return Outcome(SetRecoveryOnFailingEnd(handle)); }, false},
      {L"usuários conectados podem iniciar, parar, pausar e continuar o serviço",
       [&] { return Outcome(SetServiceSecurity(handle)); }, true},
      {L"privilégios do serviço: só SeChangeNotifyPrivilege",
       [&] { return Outcome(SetRequiredPrivileges(handle)); }, true},
      {L"SID próprio do serviço (NT SERVICE\\Vigilato, " + sid + L")",
       [&] { return Outcome(SetServiceSidType(handle)); }, true},
      {L"o serviço lê a pasta " + data_folder + L" (só a pasta)" + RightsNote(),
       [&] {
         return sid_bytes.empty() ? std::wstring(L"o SID do serviço não pôde ser calculado")
                                  : GrantFolderOnly(data_folder, sid_bytes.data(), kReadExecute);
       },
       true},
      {L"o serviço e os usuários gravam registros em " + data_folder +
           L"\\LOG, que só administradores removem ou renomeiam: " + WithServiceSid(kLogFolderSecurity, sid) +
           RightsNote(),
       [&] { return folder_rights(data_folder + L"\\LOG", kLogFolderSecurity, ForeignOwner::kTakeOver); },
       true},
      {L"o serviço grava em " + data_folder + L"\\Status, que os usuários leem: " +
           WithServiceSid(kStatusFolderSecurity, sid) + RightsNote(),
       [&] { return folder_rights(data_folder + L"\\Status", kStatusFolderSecurity, ForeignOwner::kRemake); },
       true},
  };
  int failed = 0;
  for (const auto& setting : settings) {
    const std::wstring problem = setting.apply();
    if (problem.empty()) {
      report.Line(L'V', setting.what);
    } else {
      report.Line(setting.needed ? L'B' : L'A', setting.what + L" (" + problem + L")");
      failed += setting.needed ? 1 : 0;
    }
  }
  return failed == 0 ? 0 : 1;
}

int Stop(Report& report) {
  DWORD error = ERROR_SUCCESS;
  const Handle service(OpenStationService(SERVICE_STOP | SERVICE_QUERY_STATUS, error));
  if (!service) {
    if (error == ERROR_SERVICE_DOES_NOT_EXIST) return 0;
    report.Line(L'B', L"o serviço Vigilato não pôde ser aberto para parar (" + SystemMessage(error) + L")");
    return 1;
  }
  SERVICE_STATUS_PROCESS status{};
  DWORD size = 0;
  const auto query = [&] {
    return QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                sizeof(status), &size);
  };
  if (!query()) {
    report.Line(L'B',
                L"o estado do serviço Vigilato não pôde ser lido (" + SystemMessage(GetLastError()) + L")");
    return 1;
  }
  if (status.dwCurrentState == SERVICE_STOPPED) return 0;
  // Its process ends after it reports STOPPED; its files are free only then.
  HANDLE process = status.dwProcessId != 0 ? OpenProcess(SYNCHRONIZE, FALSE, status.dwProcessId) : nullptr;
  const ULONGLONG deadline = GetTickCount64() + kStopWaitMs;
  bool asked = false;
  // A service still starting takes no control yet: it is asked again until it takes the stop.
  while (status.dwCurrentState != SERVICE_STOPPED && GetTickCount64() < deadline) {
    if (!asked && status.dwCurrentState != SERVICE_STOP_PENDING) {
      SERVICE_STATUS ignored{};
      asked = ControlService(service.get(), SERVICE_CONTROL_STOP, &ignored) ||
              GetLastError() == ERROR_SERVICE_NOT_ACTIVE;
    }
    Sleep(250);
    if (!query()) break;
  }
  const bool stopped = status.dwCurrentState == SERVICE_STOPPED;
  const ULONGLONG now = GetTickCount64();
  const bool process_ended =
      process == nullptr ||
      WaitForSingleObject(process, now < deadline ? static_cast<DWORD>(deadline - now) : 0) == WAIT_OBJECT_0;
  if (process != nullptr) CloseHandle(process);
  if (stopped && process_ended) {
    report.Line(L'S', L"serviço Vigilato parado");
    return 0;
  }
  report.Line(L'B', L"o serviço Vigilato não parou em " + std::to_wstring(kStopWaitMs / 1000) +
                        L" s (estado: " + StateName(status.dwCurrentState) + L")");
  return 1;
}

int Start(Report& report) {
  DWORD error = ERROR_SUCCESS;
  const Handle service(OpenStationService(SERVICE_START, error));
  if (service &&
      (StartServiceW(service.get(), 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING)) {
    report.Line(L'V', L"serviço Vigilato iniciado");
    return 0;
  }
  if (service) error = GetLastError();
  report.Line(L'B', L"o serviço Vigilato não pôde ser iniciado (" + SystemMessage(error) + L")");
  return 1;
}

int Remove(Report& report) {
  if (Stop(report) != 0) return 1;
  DWORD error = ERROR_SUCCESS;
  const Handle service(OpenStationService(DELETE, error));
  if (!service && error == ERROR_SERVICE_DOES_NOT_EXIST) return 0;
  if (service && (DeleteService(service.get()) || GetLastError() == ERROR_SERVICE_MARKED_FOR_DELETE)) {
    report.Line(L'V', L"serviço Vigilato removido");
    return 0;
  }
  if (service) error = GetLastError();
  report.Line(L'B', L"o serviço Vigilato não pôde ser removido (" + SystemMessage(error) + L")");
  return 1;
}

}  // namespace station_service
