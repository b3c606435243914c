// Serving an unattended host in its tests, as its own thread would.
#pragma once

#include <chrono>
#include <functional>

#include "app/worker_host.h"

namespace vigilato::testing {

// Serves `host` until `done` holds or `limit` passes; whether it holds.
inline bool ServeHostUntil(UnattendedHost& host, const std::function<bool()>& done,
                           std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    host.Serve(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace vigilato::testing
