#include "data/fb_connection.h"

#include <array>
#include <exception>
#include <string>

#include "data/database_error.h"
#include "data/fb_status.h"
#include "data/fb_transaction.h"
#include "data/fb_watched_call.h"
#include "platform/cp1252.h"

namespace vigilato {
namespace {

// The character set of every text that crosses the connection.
constexpr const char* kConnectionCharacterSet = "WIN1252";

unsigned ReadLittleEndian(const unsigned char* bytes, unsigned length) {
  unsigned value = 0;
  for (unsigned i = length; i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}

}  // namespace

FbConnection::FbConnection() : watchdog_(FbTimeouts{}.call, [this] { CancelHungCall(); }) {}

FbConnection::~FbConnection() {
  try {
    Close();
  } catch (const std::exception&) {
    // Nothing can report it here; the attachment is closed all the same.
  }
}

void FbConnection::SetDatabaseName(std::string name) { database_name_ = std::move(name); }

void FbConnection::SetLogin(std::string user, std::string password) {
  user_ = std::move(user);
  password_ = std::move(password);
}

std::vector<unsigned char> FbConnection::ConnectionParameters(const FbCreateOptions* create) const {
  FbStatus status;
  const FbHandle<Firebird::IXpbBuilder> dpb(
      FbMaster()->getUtilInterface()->getXpbBuilder(status.get(), Firebird::IXpbBuilder::DPB, nullptr, 0));
  status.Check();
  // The database's file name and the login are UTF-8 as the program holds them, and tagged so: an
  // untagged name is read in the ANSI code page on Windows, and a folder named with accents is not found.
  dpb->insertTag(status.get(), isc_dpb_utf8_filename);
  if (!user_.empty()) dpb->insertString(status.get(), isc_dpb_user_name, user_.c_str());
  if (!password_.empty()) dpb->insertString(status.get(), isc_dpb_password, password_.c_str());
  dpb->insertString(status.get(), isc_dpb_lc_ctype, kConnectionCharacterSet);
  // The open cannot be watched (there is no attachment to end yet): a server that takes the
  // connection and never answers is given up after the call time limit by the client itself.
  dpb->insertInt(status.get(), isc_dpb_connect_timeout, WholeSecondsAtLeastOne(watchdog_.Limit()));
  if (create != nullptr) {
    dpb->insertInt(status.get(), isc_dpb_page_size, create->page_size);
    dpb->insertInt(status.get(), isc_dpb_sql_dialect, create->dialect);
    dpb->insertString(status.get(), isc_dpb_set_db_charset, create->character_set.c_str());
    dpb->insertInt(status.get(), isc_dpb_force_write, create->forced_writes ? 1 : 0);
  }
  status.Check();
  const unsigned char* buffer = dpb->getBuffer(status.get());
  std::vector<unsigned char> bytes(buffer, buffer + dpb->getBufferLength(status.get()));
  status.Check();
  return bytes;
}

void FbConnection::Open() {
  if (Connected()) return;
  if (opens_refused_) throw DatabaseError("Banco de dados não aberto: o programa está terminando", true);
  Attach(nullptr);
}

void FbConnection::Create(const FbCreateOptions& options) {
  Close();
  Attach(&options);
}

void FbConnection::Attach(const FbCreateOptions* create) {
  const std::vector<unsigned char> dpb = ConnectionParameters(create);
  const FbHandle<Firebird::IProvider> provider(FbMaster()->getDispatcher());
  FbStatus status;
  CountCall();
  const auto started = std::chrono::steady_clock::now();
  const auto size = static_cast<unsigned>(dpb.size());
  attachment_.Reset(create == nullptr
                        ? provider->attachDatabase(status.get(), database_name_.c_str(), size, dpb.data())
                        : provider->createDatabase(status.get(), database_name_.c_str(), size, dpb.data()));
  // The client gives up a server that does not answer after the connection time-out (the call time
  // limit) with a message of its own ("connection rejected by remote interface"); the program says what
  // happened, as it does for a call the watchdog ends.
  const std::chrono::milliseconds limit = watchdog_.Limit();
  if ((status.get()->getState() & Firebird::IStatus::STATE_ERRORS) != 0 &&
      std::chrono::steady_clock::now() - started >= limit) {
    throw DatabaseError(CallTimedOutMessage(limit), true);
  }
  status.Check();
  ReadDialect();
}

void FbConnection::ReadDialect() {
  const std::array<unsigned char, 2> items = {isc_info_db_sql_dialect, isc_info_end};
  std::array<unsigned char, 32> reply{};
  FbWatchedCall call(*this);
  attachment_->getInfo(call.status(), static_cast<unsigned>(items.size()), items.data(),
                       static_cast<unsigned>(reply.size()), reply.data());
  call.Check();
  dialect_ = 3;
  if (reply[0] == isc_info_db_sql_dialect) {
    const unsigned length = ReadLittleEndian(&reply[1], 2);
    if (length >= 1 && length <= 4) dialect_ = ReadLittleEndian(&reply[3], length);
  }
}

void FbConnection::Close() {
  if (!Connected()) return;
  if (CallTimeLimit() == std::chrono::milliseconds::zero()) {
    CloseWithoutWaiting();
    return;
  }
  users_.ForEach([](FbAttachmentUser& user) { user.ReleaseServerObjects(); });
  std::exception_ptr commit_error;
  transactions_.ForEach([&commit_error](FbTransaction& transaction) {
    try {
      transaction.Commit();
    } catch (const std::exception&) {
      if (!commit_error) commit_error = std::current_exception();
      transaction.Abandon();
    }
  });
  {
    FbWatchedCall call(*this);
    attachment_->detach(call.status());
    // A broken link: the client's side is let go all the same.
    attachment_.AfterEndingCall(call.ReturnedAnError());
  }
  call_ended_by_watchdog_ = false;
  if (commit_error) std::rethrow_exception(commit_error);
}

void FbConnection::CloseWithoutWaiting() {
  // The calls were ended (the system ends): no call may wait on the server, and the watchdog would cancel
  // each one at once from its own thread, a detach too, while the engine frees the attachment under it.
  // So the connection is aborted here, on this thread, first; then nothing is committed (the steps commit
  // their own work), and the detach lets the attachment go without waiting.
  CancelHungCall();
  users_.ForEach([](FbAttachmentUser& user) { user.AbandonServerObjects(); });
  transactions_.ForEach([](FbTransaction& transaction) { transaction.Abandon(); });
  FbStatus status;
  attachment_->detach(status.get());
  attachment_.AfterEndingCall((status.get()->getState() & Firebird::IStatus::STATE_ERRORS) != 0);
  call_ended_by_watchdog_ = false;
}

void FbConnection::Abandon() {
  if (!Connected()) return;
  users_.ForEach([](FbAttachmentUser& user) { user.AbandonServerObjects(); });
  transactions_.ForEach([](FbTransaction& transaction) { transaction.Abandon(); });
  attachment_.Reset();
  call_ended_by_watchdog_ = false;
}

void FbConnection::ExecuteImmediate(FbTransaction& transaction, std::string_view sql) {
  Firebird::ITransaction* handle = transaction.Handle();
  const std::string text = Utf8ToCp1252(sql);
  FbWatchedCall call(*this);
  attachment_->execute(call.status(), handle, static_cast<unsigned>(text.size()), text.c_str(), dialect_,
                       nullptr, nullptr, nullptr, nullptr);
  call.Check();
}

void FbConnection::SetCallTimeLimit(std::chrono::milliseconds limit) { watchdog_.SetLimit(limit); }

void FbConnection::CancelHungCall() {
  Firebird::IAttachment* const attachment = attachment_.get();
  if (attachment == nullptr) return;
  // Aborting closes the client side of the connection: the waiting call fails at once, whatever the
  // server does, and so does every later call on this attachment.
  FbStatus status;
  attachment->cancelOperation(status.get(), fb_cancel_abort);
}

Firebird::IAttachment* FbConnection::Attachment() {
  Open();
  return attachment_.get();
}

}  // namespace vigilato
