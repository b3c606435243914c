/*
 * Arms the connection's watchdog around one database call and turns the outcome into a
 * DatabaseError or a yes or no. Check, ReturnedAnError and the destructor share Disarm, whose flag
 * lets only the first of them stop the watchdog.
 */
#include "data/fb_watched_call.h"

#include "data/call_watchdog.h"
#include "data/fb_connection.h"

namespace vigilato {

int WholeSecondsAtLeastOne(std::chrono::milliseconds limit) {
  // Adding 999 before the integer division rounds up: 1500 ms gives 2499 / 1000 = 2.
  const auto seconds = (limit.count() + 999) / 1000;
  return seconds < 1 ? 1 : static_cast<int>(seconds);
}

std::string CallTimedOutMessage(std::chrono::milliseconds limit) {
  return "O Banco de Dados não respondeu em " + std::to_string(WholeSecondsAtLeastOne(limit)) +
         " segundos: a operação foi cancelada e a conexão será refeita.";
}

FbWatchedCall::FbWatchedCall(FbConnection& connection)
    : connection_(connection), watchdog_(connection.Watchdog()) {
  connection_.CountCall();
  watchdog_.Arm();
}

FbWatchedCall::~FbWatchedCall() { Disarm(); }

bool FbWatchedCall::Disarm() {
  if (!armed_) return false;
  armed_ = false;
  const bool ended = watchdog_.Disarm();
  if (ended) connection_.NoteCallEndedByWatchdog();
  return ended;
}

void FbWatchedCall::Check() {
  // A call the watchdog ended raises even when its status holds no error.
  const bool ended = Disarm();
  const bool failed = (status_.get()->getState() & Firebird::IStatus::STATE_ERRORS) != 0;
  if (ended || (failed && connection_.CallEndedByWatchdog())) {
    throw DatabaseError(CallTimedOutMessage(watchdog_.Limit()), true);
  }
  status_.Check();
}

bool FbWatchedCall::ReturnedAnError() {
  Disarm();  // a call the watchdog ended is noted on the connection all the same
  return (status_.get()->getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

}  // namespace vigilato
