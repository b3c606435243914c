// The tests' own service control program: Wine's sc has no pause, continue or paramchange, and waits
// for no state. Prints what the service control manager says.
//   service-control NAME pause|continue|paramchange|interrogate|stop
//   service-control NAME state                     prints the state (running, paused, stopped, ...)
//   service-control NAME wait STATE SECONDS        until the service is in STATE; 1 when it is not in time
//   service-control NAME run                       starts the service, then waits until it has stopped,
//                                                  however long, asking once a second: an ordinary process
//                                                  of the prefix from before the start on, which keeps
//                                                  Wine's services up meanwhile (the soak's, the bench's)
//   service-control NAME config                    its configuration as the manager gives it, a line each:
//                                                  start, account, program, delayed, description,
//                                                  failure-actions, failure-flag, privileges (the
//                                                  privileges it keeps), sid-type ("unknown" where the
//                                                  manager does not say)
//   service-control NAME security                  who may do what with it, as SDDL
//   service-control - folder-security PATH         who may do what in a folder, as SDDL
// Exit 3 when the service is not registered.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// These words are both what is printed and what STATE of `wait` is compared with, so renaming one
// changes the command line as well.
const std::map<DWORD, std::string> kStates = {{SERVICE_STOPPED, "stopped"},
                                              {SERVICE_START_PENDING, "start_pending"},
                                              {SERVICE_STOP_PENDING, "stop_pending"},
                                              {SERVICE_RUNNING, "running"},
                                              {SERVICE_CONTINUE_PENDING, "continue_pending"},
                                              {SERVICE_PAUSE_PENDING, "pause_pending"},
                                              {SERVICE_PAUSED, "paused"}};

// Searched last in main, after the other actions, so a key equal to one of those would never be
// reached.
const std::map<std::string, DWORD> kControls = {{"pause", SERVICE_CONTROL_PAUSE},
                                                {"continue", SERVICE_CONTROL_CONTINUE},
                                                {"paramchange", SERVICE_CONTROL_PARAMCHANGE},
                                                {"interrogate", SERVICE_CONTROL_INTERROGATE},
                                                {"stop", SERVICE_CONTROL_STOP}};

// A failed query and a state missing from kStates both give "unknown"; RunUntilStopped relies on
// that word to end its wait.
std::string StateOf(SC_HANDLE service) {
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service, &status)) return "unknown";
  const auto found = kStates.find(status.dwCurrentState);
  return found != kStates.end() ? found->second : "unknown";
}

std::string Utf8(const wchar_t* text) {
  if (text == nullptr) return {};
  // With a length of -1 the count includes the closing null: "abc" gives 4, so the string is made
  // 3 long and the second call's null falls on the string's own terminator.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// What QueryServiceConfig2W gives for `level`, or an empty buffer when the manager does not say.
std::vector<BYTE> Config2(SC_HANDLE service, DWORD level) {
  DWORD size = 0;
  // Asked without a buffer, the call fails but leaves the needed size; a size still 0 means there
  // is nothing to fetch.
  QueryServiceConfig2W(service, level, nullptr, 0, &size);
  if (size == 0) return {};
  // Texts and arrays that the structure points to lie in this same buffer, so a caller must keep
  // the vector for as long as it reads them.
  std::vector<BYTE> buffer(size);
  if (!QueryServiceConfig2W(service, level, buffer.data(), size, &size)) return {};
  return buffer;
}

// Each setting is queried on its own, so one that the manager does not give leaves the others
// intact. The first three lines come from one query and are left out together when it fails; the
// later ones then still print, with "unknown" where needed.
void PrintConfig(SC_HANDLE service) {
  DWORD size = 0;
  QueryServiceConfigW(service, nullptr, 0, &size);
  // Holds at least one whole structure, so that config has room behind it even when the size query
  // gave nothing.
  std::vector<BYTE> buffer(size == 0 ? sizeof(QUERY_SERVICE_CONFIGW) : size);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  if (QueryServiceConfigW(service, config, static_cast<DWORD>(buffer.size()), &size)) {
    const std::map<DWORD, std::string> starts = {
        {SERVICE_AUTO_START, "auto"}, {SERVICE_DEMAND_START, "demand"}, {SERVICE_DISABLED, "disabled"}};
    // Start types outside the three listed, such as the boot and system starts of drivers, print
    // as "other".
    const auto start = starts.find(config->dwStartType);
    std::printf("start: %s\n", start != starts.end() ? start->second.c_str() : "other");
    std::printf("account: %s\n", Utf8(config->lpServiceStartName).c_str());
    std::printf("program: %s\n", Utf8(config->lpBinaryPathName).c_str());
  }
  const auto delayed = Config2(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO);
  std::printf("delayed: %s\n",
              delayed.empty() ? "unknown"
              : reinterpret_cast<const SERVICE_DELAYED_AUTO_START_INFO*>(delayed.data())->fDelayedAutostart
                  ? "1"
                  : "0");
  const auto description = Config2(service, SERVICE_CONFIG_DESCRIPTION);
  std::printf(
      "description: %s\n",
      description.empty()
          ? "unknown"
          : Utf8(reinterpret_cast<const SERVICE_DESCRIPTIONW*>(description.data())->lpDescription).c_str());
  const auto failure = Config2(service, SERVICE_CONFIG_FAILURE_ACTIONS);
  if (failure.empty()) {
    std::printf("failure-actions: unknown\n");
  } else {
    const auto* actions = reinterpret_cast<const SERVICE_FAILURE_ACTIONSW*>(failure.data());
    // The reset period is in seconds and the delays in milliseconds: a day's reset with two
    // restarts after five seconds prints "reset=86400 restart/5000 restart/5000".
    std::printf("failure-actions: reset=%lu", actions->dwResetPeriod);
    for (DWORD index = 0; index < actions->cActions; ++index) {
      const SC_ACTION& action = actions->lpsaActions[index];
      std::printf(" %s/%lu", action.Type == SC_ACTION_RESTART ? "restart" : "other", action.Delay);
    }
    std::printf("\n");
  }
  const auto privileges = Config2(service, SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO);
  std::string privilege_list;
  if (!privileges.empty()) {
    const wchar_t* name =
        reinterpret_cast<const SERVICE_REQUIRED_PRIVILEGES_INFOW*>(privileges.data())->pmszRequiredPrivileges;
    // The names lie one behind the other, each closed by a null, and an empty name ends the list.
    // The step of length plus one jumps over that null: "A", "B" and the empty name become "A B".
    for (; name != nullptr && *name != L'\0'; name += std::wcslen(name) + 1)
      privilege_list += (privilege_list.empty() ? "" : " ") + Utf8(name);
  }
  // A service with no required privileges also prints "unknown", the same as one the manager does
  // not answer for.
  std::printf("privileges: %s\n", privilege_list.empty() ? "unknown" : privilege_list.c_str());
  const auto sid_type = Config2(service, SERVICE_CONFIG_SERVICE_SID_INFO);
  const std::map<DWORD, std::string> sid_types = {{SERVICE_SID_TYPE_NONE, "none"},
                                                  {SERVICE_SID_TYPE_UNRESTRICTED, "unrestricted"},
                                                  {SERVICE_SID_TYPE_RESTRICTED, "restricted"}};
  // The size is compared, not just tested for empty, so an answer too short for the structure is
  // never read; it prints "unknown", as does a type missing from the map.
  const auto type =
      sid_type.size() < sizeof(SERVICE_SID_INFO)
          ? sid_types.end()
          : sid_types.find(reinterpret_cast<const SERVICE_SID_INFO*>(sid_type.data())->dwServiceSidType);
  std::printf("sid-type: %s\n", type == sid_types.end() ? "unknown" : type->second.c_str());
  const auto flag = Config2(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG);
  std::printf(
      "failure-flag: %s\n",
      flag.empty() ? "unknown"
      : reinterpret_cast<const SERVICE_FAILURE_ACTIONS_FLAG*>(flag.data())->fFailureActionsOnNonCrashFailures
          ? "1"
          : "0");
}

// Converts only the access list, without owner or group, and returns the exit code for main. The
// descriptor stays the caller's; the text is allocated by the conversion and freed here.
int PrintSddl(PSECURITY_DESCRIPTOR descriptor) {
  wchar_t* sddl = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                            DACL_SECURITY_INFORMATION, &sddl, nullptr)) {
    std::fprintf(stderr, "ConvertSecurityDescriptorToStringSecurityDescriptor failed: %lu\n", GetLastError());
    return 1;
  }
  std::printf("%s\n", Utf8(sddl).c_str());
  LocalFree(sddl);
  return 0;
}

int PrintServiceSecurity(SC_HANDLE service) {
  DWORD size = 0;
  QueryServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  // At least one byte, so data() is a real pointer even when the size query gave nothing.
  std::vector<BYTE> buffer(size == 0 ? 1 : size);
  if (!QueryServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, buffer.data(), size, &size)) {
    std::fprintf(stderr, "QueryServiceObjectSecurity failed: %lu\n", GetLastError());
    return 1;
  }
  return PrintSddl(buffer.data());
}

int PrintFolderSecurity(const char* path) {
  // Each char becomes one wide character, so PATH must be plain ASCII.
  const std::wstring folder(path, path + std::char_traits<char>::length(path));
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD result = GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                             nullptr, nullptr, nullptr, nullptr, &descriptor);
  if (result != ERROR_SUCCESS) {
    std::fprintf(stderr, "GetNamedSecurityInfo %s failed: %lu\n", path, result);
    return 1;
  }
  // The status is kept in a variable because the descriptor, allocated by GetNamedSecurityInfoW,
  // must be freed before returning.
  const int status = PrintSddl(descriptor);
  LocalFree(descriptor);
  return status;
}

// Once a second is enough for a wait of minutes or hours, and costs the manager nothing to speak of.
int RunUntilStopped(SC_HANDLE service) {
  if (!StartServiceW(service, 0, nullptr)) {
    std::fprintf(stderr, "StartService failed: %lu\n", GetLastError());
    return 1;
  }
  // A service the manager no longer answers for (removed) ends the wait too.
  std::string state = StateOf(service);
  // Every other state keeps the wait going, the pending ones and "paused" included.
  for (; state != "stopped" && state != "unknown"; state = StateOf(service)) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  std::printf("%s\n", state.c_str());
  // The exit code tells a service that stopped (0) from one whose state could no longer be read
  // (1).
  return state == "stopped" ? 0 : 1;
}

// Returns the exit code 2, so that main can hand it straight on.
int Usage() {
  std::fprintf(stderr,
               "usage: service-control NAME pause|continue|paramchange|interrogate|stop|state\n"
               "       service-control NAME wait STATE SECONDS\n"
               "       service-control NAME run\n"
               "       service-control NAME config|security\n"
               "       service-control - folder-security PATH\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string action = argv[2];
  // Handled before the manager is opened, since a folder's security involves no service; the "-"
  // in NAME's place is not looked at.
  if (action == "folder-security") return argc == 4 ? PrintFolderSecurity(argv[3]) : Usage();
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) {
    std::fprintf(stderr, "OpenSCManager failed: %lu\n", GetLastError());
    return 1;
  }
  const std::wstring name(argv[1], argv[1] + std::char_traits<char>::length(argv[1]));
  // The rights are asked for together, whatever the action, so a service that denies one of them
  // cannot be opened even for `state`. Only the right to start is left to `run`, so the other
  // actions work without it. READ_CONTROL is what `security` needs, SERVICE_QUERY_CONFIG what
  // `config` needs.
  SC_HANDLE service =
      OpenServiceW(manager, name.c_str(),
                   SERVICE_QUERY_STATUS | SERVICE_PAUSE_CONTINUE | SERVICE_STOP | SERVICE_INTERROGATE |
                       SERVICE_USER_DEFINED_CONTROL | SERVICE_QUERY_CONFIG | READ_CONTROL |
                       (action == "run" ? SERVICE_START : 0));
  if (service == nullptr) {
    // Taken at once, because the printing and closing that follow may change the last error, and
    // the exit code depends on it.
    const DWORD error = GetLastError();
    std::fprintf(stderr, "OpenService %s failed: %lu\n", argv[1], error);
    CloseServiceHandle(manager);
    return error == ERROR_SERVICE_DOES_NOT_EXIST ? 3 : 1;
  }
  int result = 0;
  if (action == "config") {
    PrintConfig(service);
  } else if (action == "security") {
    result = PrintServiceSecurity(service);
  } else if (action == "state") {
    std::printf("%s\n", StateOf(service).c_str());
  } else if (action == "run") {
    result = RunUntilStopped(service);
  } else if (action == "wait" && argc == 5) {
    // A steady clock, so setting the system time neither shortens nor stretches the wait. SECONDS
    // of 0, or text that is no number, gives a deadline already reached: the state is looked at
    // without sleeping.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[4]));
    while (StateOf(service) != argv[3] && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Read once more after the loop, so the printed word and the exit code come from the same
    // reading, whether the loop ended by state or by time.
    const std::string state = StateOf(service);
    std::printf("%s\n", state.c_str());
    result = state == argv[3] ? 0 : 1;
  } else if (const auto control = kControls.find(action); control != kControls.end()) {
    SERVICE_STATUS status{};
    if (!ControlService(service, control->second, &status)) {
      std::fprintf(stderr, "ControlService %s failed: %lu\n", action.c_str(), GetLastError());
      result = 1;
    }
    // Printed even when the control was refused. An accepted one may still be under way, so `stop`
    // can print "stop_pending"; `wait` is there to see it through.
    std::printf("%s\n", StateOf(service).c_str());
  } else {
    result = Usage();
  }
  // The branches above set result instead of returning, so that both handles are closed here on
  // each of those paths.
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return result;
}
