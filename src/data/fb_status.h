// The one place where a Firebird status becomes a DatabaseError with the server's message.
#pragma once

#include <firebird/Interface.h>

#include <string>
#include <type_traits>

#include "data/fb_query.h"

namespace vigilato {

// The client library's master interface (process-wide, never released).
Firebird::IMaster* FbMaster();

// A status to pass to Firebird calls. Check() raises DatabaseError when the last call failed.
class FbStatus {
 public:
  FbStatus();
  ~FbStatus();
  FbStatus(const FbStatus&) = delete;
  FbStatus& operator=(const FbStatus&) = delete;

  Firebird::CheckStatusWrapper* get() { return &wrapper_; }
  void Check();
  // The message of the last failure, empty after success.
  std::string Message();
  // True when the last failure says the attachment is gone (see DatabaseError::ConnectionLost).
  bool ConnectionLost();

 private:
  Firebird::IStatus* status_;
  Firebird::CheckStatusWrapper wrapper_;
};

// Calls `call(&status)` and raises DatabaseError when it fails, e.g.
// `auto* att = Checked([&](auto* st) { return provider->attachDatabase(st, ...); });`
template <typename Call>
auto Checked(Call&& call) {
  FbStatus status;
  if constexpr (std::is_void_v<decltype(call(status.get()))>) {
    call(status.get());
    status.Check();
  } else {
    auto result = call(status.get());
    status.Check();
    return result;
  }
}

}  // namespace vigilato
