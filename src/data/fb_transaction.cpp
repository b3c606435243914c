#include "data/fb_transaction.h"

#include <cstdint>
#include <exception>

#include "data/database_error.h"
#include "data/fb_connection.h"
#include "data/fb_status.h"
#include "data/fb_watched_call.h"

namespace vigilato {
namespace {

// The server's defaults spelled out (snapshot, read-write, wait) with a lock time-out. Firebird has
// read isc_tpb_lock_timeout since 2.0: the tag, a length byte and a little-endian integer.
std::vector<unsigned char> ParametersWithLockTimeout(std::chrono::seconds timeout) {
  const auto seconds = static_cast<std::uint32_t>(timeout.count() < 1 ? 1 : timeout.count());
  return {isc_tpb_version3,
          isc_tpb_concurrency,
          isc_tpb_write,
          isc_tpb_wait,
          isc_tpb_lock_timeout,
          4,
          static_cast<unsigned char>(seconds & 0xFF),
          static_cast<unsigned char>((seconds >> 8) & 0xFF),
          static_cast<unsigned char>((seconds >> 16) & 0xFF),
          static_cast<unsigned char>((seconds >> 24) & 0xFF)};
}

}  // namespace

FbTransaction::FbTransaction(FbConnection& connection)
    : connection_(connection), in_connection_(connection.Transactions(), *this) {}

FbTransaction::~FbTransaction() {
  try {
    Commit();
  } catch (const std::exception&) {
    Abandon();  // nothing can report it here
  }
}

void FbTransaction::SetLockTimeout(std::optional<std::chrono::seconds> timeout) {
  parameters_ = timeout ? ParametersWithLockTimeout(*timeout) : std::vector<unsigned char>{};
}

void FbTransaction::Start() {
  if (Active()) return;
  if (!ConnectionAlive()) throw DatabaseError("Transaction used after its connection has gone");
  Firebird::IAttachment* attachment = connection_.Attachment();
  FbWatchedCall call(connection_);
  // An empty parameter block takes the server's defaults: concurrency (snapshot), wait, read-write.
  handle_.Reset(attachment->startTransaction(call.status(), static_cast<unsigned>(parameters_.size()),
                                             parameters_.empty() ? nullptr : parameters_.data()));
  call.Check();
}

void FbTransaction::Commit() {
  if (!Active()) return;
  users_.ForEach([](FbTransactionUser& user) { user.CloseCursor(); });
  FbWatchedCall call(connection_);
  handle_->commit(call.status());
  // Committed when the status says so, also when the watchdog ended the call meanwhile: the commit then
  // released the interface.
  if (!call.ReturnedAnError()) {
    handle_.AfterEndingCall(false);
    return;
  }
  call.Check();  // raises; the handle stays: the transaction is still active
}

Firebird::ITransaction* FbTransaction::Handle() {
  Start();
  return handle_.get();
}

void FbTransaction::Rollback() {
  if (!Active()) return;
  users_.ForEach([](FbTransactionUser& user) { user.CloseCursor(); });
  FbWatchedCall call(connection_);
  handle_->rollback(call.status());
  handle_.AfterEndingCall(call.ReturnedAnError());
}

void FbTransaction::Abandon() { handle_.Reset(); }

}  // namespace vigilato
