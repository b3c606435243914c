#include "data/fb_transaction.h"

#include <algorithm>
#include <exception>

#include "data/fb_connection.h"
#include "data/fb_status.h"

namespace vigilato {

FbTransaction::FbTransaction(FbConnection& connection) : connection_(connection) {
  connection_.AddTransaction(this);
}

FbTransaction::~FbTransaction() {
  try {
    Commit();
  } catch (const std::exception&) {
    Abandon();  // nothing can report it here
  }
  connection_.RemoveTransaction(this);
}

void FbTransaction::Start() {
  if (Active()) return;
  Firebird::IAttachment* attachment = connection_.Attachment();
  FbStatus status;
  connection_.CountCall();
  // An empty parameter block takes the server's defaults: concurrency (snapshot), wait, read-write.
  handle_ = attachment->startTransaction(status.get(), 0, nullptr);
  status.Check();
}

void FbTransaction::Commit() {
  if (!Active()) return;
  for (FbTransactionUser* user : std::vector<FbTransactionUser*>(users_)) user->CloseCursor();
  FbStatus status;
  connection_.CountCall();
  handle_->commit(status.get());
  status.Check();  // on failure the handle stays: the transaction is still active
  handle_ = nullptr;
}

Firebird::ITransaction* FbTransaction::Handle() {
  Start();
  return handle_;
}

void FbTransaction::Rollback() {
  if (!Active()) return;
  for (FbTransactionUser* user : std::vector<FbTransactionUser*>(users_)) user->CloseCursor();
  FbStatus status;
  connection_.CountCall();
  handle_->rollback(status.get());
  if ((status.get()->getState() & Firebird::IStatus::STATE_ERRORS) != 0) handle_->release();
  handle_ = nullptr;
}

void FbTransaction::Abandon() {
  if (handle_ != nullptr) handle_->release();
  handle_ = nullptr;
}

void FbTransaction::AddUser(FbTransactionUser* user) { users_.push_back(user); }

void FbTransaction::RemoveUser(FbTransactionUser* user) {
  users_.erase(std::remove(users_.begin(), users_.end(), user), users_.end());
}

}  // namespace vigilato
