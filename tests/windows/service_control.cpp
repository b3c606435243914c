// The tests' own service control program: Wine's sc has no pause, continue or paramchange, and waits
// for no state. Prints what the service control manager says.
//   service-control NAME pause|continue|paramchange|interrogate|stop
//   service-control NAME state                     prints the state (running, paused, stopped, ...)
//   service-control NAME wait STATE SECONDS        until the service is in STATE; 1 when it is not in time
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

namespace {

const std::map<DWORD, std::string> kStates = {{SERVICE_STOPPED, "stopped"},
                                              {SERVICE_START_PENDING, "start_pending"},
                                              {SERVICE_STOP_PENDING, "stop_pending"},
                                              {SERVICE_RUNNING, "running"},
                                              {SERVICE_CONTINUE_PENDING, "continue_pending"},
                                              {SERVICE_PAUSE_PENDING, "pause_pending"},
                                              {SERVICE_PAUSED, "paused"}};

const std::map<std::string, DWORD> kControls = {{"pause", SERVICE_CONTROL_PAUSE},
                                                {"continue", SERVICE_CONTROL_CONTINUE},
                                                {"paramchange", SERVICE_CONTROL_PARAMCHANGE},
                                                {"interrogate", SERVICE_CONTROL_INTERROGATE},
                                                {"stop", SERVICE_CONTROL_STOP}};

std::string StateOf(SC_HANDLE service) {
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service, &status)) return "unknown";
  const auto found = kStates.find(status.dwCurrentState);
  return found != kStates.end() ? found->second : "unknown";
}

int Usage() {
  std::fprintf(stderr,
               "usage: service-control NAME pause|continue|paramchange|interrogate|stop|state\n"
               "       service-control NAME wait STATE SECONDS\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string action = argv[2];
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) {
    std::fprintf(stderr, "OpenSCManager failed: %lu\n", GetLastError());
    return 1;
  }
  const std::wstring name(argv[1], argv[1] + std::char_traits<char>::length(argv[1]));
  SC_HANDLE service = OpenServiceW(manager, name.c_str(),
                                   SERVICE_QUERY_STATUS | SERVICE_PAUSE_CONTINUE | SERVICE_STOP |
                                       SERVICE_INTERROGATE | SERVICE_USER_DEFINED_CONTROL);
  if (service == nullptr) {
    std::fprintf(stderr, "OpenService %s failed: %lu\n", argv[1], GetLastError());
    return 1;
  }
  int result = 0;
  if (action == "state") {
    std::printf("%s\n", StateOf(service).c_str());
  } else if (action == "wait" && argc == 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[4]));
    while (StateOf(service) != argv[3] && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string state = StateOf(service);
    std::printf("%s\n", state.c_str());
    result = state == argv[3] ? 0 : 1;
  } else if (const auto control = kControls.find(action); control != kControls.end()) {
    SERVICE_STATUS status{};
    if (!ControlService(service, control->second, &status)) {
      std::fprintf(stderr, "ControlService %s failed: %lu\n", action.c_str(), GetLastError());
      result = 1;
    }
    std::printf("%s\n", StateOf(service).c_str());
  } else {
    result = Usage();
  }
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return result;
}
