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
  control_.SetStateListener([this] {
    for (const auto& listener : listeners_) listener();
  });
}

Win32WorkerControl::~Win32WorkerControl() { *alive_ = false; }

}  // namespace vigilato::win32_shell
