// One call into the database on an open attachment, counted and watched by the connection's watchdog,
// and the message of a call the watchdog ended.
#pragma once

#include <chrono>
#include <string>

#include "data/fb_status.h"

namespace vigilato {

class CallWatchdog;
class FbConnection;

// One call on an open attachment, counted and watched: made between construction and Check() (or
// ReturnedAnError()), with status() as its status.
//
//   FbWatchedCall call(connection);
//   handle->commit(call.status());
//   call.Check();
class FbWatchedCall {
 public:
  explicit FbWatchedCall(FbConnection& connection);
  ~FbWatchedCall();  // disarms when neither Check nor ReturnedAnError did
  FbWatchedCall(const FbWatchedCall&) = delete;
  FbWatchedCall& operator=(const FbWatchedCall&) = delete;

  Firebird::CheckStatusWrapper* status() { return status_.get(); }
  // The call has returned: raises DatabaseError when it failed, with the watchdog's message (connection
  // lost) when the watchdog ended it or an earlier call on the attachment.
  void Check();
  // The call has returned: true when its status holds an error. For the calls that end an object (commit,
  // rollback, detach, free, close), whose success releases the interface: the status alone tells who owns
  // it then, also when the watchdog ended the call meanwhile (the client may still have completed it: a
  // rollback on a connection aborted under it succeeds and releases its interface).
  bool ReturnedAnError();

 private:
  // True when the watchdog ended the call; only the first time.
  bool Disarm();

  FbConnection& connection_;
  CallWatchdog& watchdog_;
  FbStatus status_;
  bool armed_ = true;
};

// The message of a call the watchdog ended, or of an open the server never answered.
std::string CallTimedOutMessage(std::chrono::milliseconds limit);

// A time limit in whole seconds, rounded up, at least one: as the client library and the messages
// take it.
int WholeSecondsAtLeastOne(std::chrono::milliseconds limit);

}  // namespace vigilato
