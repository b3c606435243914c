// The one place where a Firebird status becomes a DatabaseError with the server's message.
#pragma once

#include <firebird/Interface.h>

#include <string>

#include "data/database_error.h"
#include "data/fb_handle.h"

namespace vigilato {

// The client library's master interface (process-wide, never released).
Firebird::IMaster* FbMaster();

// A status to pass to Firebird calls. Check() raises DatabaseError when the last call failed.
class FbStatus {
 public:
  FbStatus();
  FbStatus(const FbStatus&) = delete;
  FbStatus& operator=(const FbStatus&) = delete;

  Firebird::CheckStatusWrapper* get() { return &wrapper_; }
  void Check();
  // The message of the last failure, empty after success.
  std::string Message();
  // True when the last failure says the attachment is gone (see DatabaseError::ConnectionLost).
  bool ConnectionLost();

 private:
  FbHandle<Firebird::IStatus> status_;
  Firebird::CheckStatusWrapper wrapper_;
};

}  // namespace vigilato
