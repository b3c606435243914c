#include "desktop/win32/win32_worker_control.h"

#include <utility>

#include "desktop/win32/win32_main_thread.h"

namespace vigilato::win32_shell {

Win32WorkerControl::Win32WorkerControl(TThreadMonitoraPreco& worker)
    : alive_(std::make_shared<bool>(true)), control_(worker, [alive = alive_](std::function<void()> call) {
        PostToMainThread([alive, call = std::move(call)] {
          if (*alive) call();
        });
      }) {
  // A reconnection after the settings dialog waits on the database off the main thread, which goes on
  // answering its messages (the end of the session among them).
  control_.SetEventServer(ServeMessagesBriefly);
  control_.SetStateListener([this] {
    for (const auto& listener : listeners_) listener();
  });
}

Win32WorkerControl::~Win32WorkerControl() { *alive_ = false; }

}  // namespace vigilato::win32_shell
