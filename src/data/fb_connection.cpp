#include "data/fb_connection.h"

#include <algorithm>
#include <array>
#include <exception>

#include "data/fb_status.h"
#include "data/fb_transaction.h"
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

template <typename T>
void RemoveFrom(std::vector<T*>& items, T* item) {
  items.erase(std::remove(items.begin(), items.end(), item), items.end());
}

}  // namespace

FbConnection::FbConnection() = default;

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
  Firebird::IXpbBuilder* dpb =
      FbMaster()->getUtilInterface()->getXpbBuilder(status.get(), Firebird::IXpbBuilder::DPB, nullptr, 0);
  status.Check();
  std::vector<unsigned char> bytes;
  try {
    if (!user_.empty()) dpb->insertString(status.get(), isc_dpb_user_name, Utf8ToCp1252(user_).c_str());
    if (!password_.empty()) {
      dpb->insertString(status.get(), isc_dpb_password, Utf8ToCp1252(password_).c_str());
    }
    dpb->insertString(status.get(), isc_dpb_lc_ctype, kConnectionCharacterSet);
    if (create != nullptr) {
      dpb->insertInt(status.get(), isc_dpb_page_size, create->page_size);
      dpb->insertInt(status.get(), isc_dpb_sql_dialect, create->dialect);
      dpb->insertString(status.get(), isc_dpb_set_db_charset, create->character_set.c_str());
      dpb->insertInt(status.get(), isc_dpb_force_write, create->forced_writes ? 1 : 0);
    }
    status.Check();
    const unsigned char* buffer = dpb->getBuffer(status.get());
    bytes.assign(buffer, buffer + dpb->getBufferLength(status.get()));
    status.Check();
  } catch (...) {
    dpb->dispose();
    throw;
  }
  dpb->dispose();
  return bytes;
}

void FbConnection::Open() {
  if (Connected()) return;
  const std::vector<unsigned char> dpb = ConnectionParameters(nullptr);
  Firebird::IProvider* provider = FbMaster()->getDispatcher();
  FbStatus status;
  CountCall();
  attachment_ = provider->attachDatabase(status.get(), database_name_.c_str(),
                                         static_cast<unsigned>(dpb.size()), dpb.data());
  provider->release();
  status.Check();
  ReadDialect();
}

void FbConnection::Create(const FbCreateOptions& options) {
  Close();
  const std::vector<unsigned char> dpb = ConnectionParameters(&options);
  Firebird::IProvider* provider = FbMaster()->getDispatcher();
  FbStatus status;
  CountCall();
  attachment_ = provider->createDatabase(status.get(), database_name_.c_str(),
                                         static_cast<unsigned>(dpb.size()), dpb.data());
  provider->release();
  status.Check();
  ReadDialect();
}

void FbConnection::ReadDialect() {
  const std::array<unsigned char, 2> items = {isc_info_db_sql_dialect, isc_info_end};
  std::array<unsigned char, 32> reply{};
  FbStatus status;
  CountCall();
  attachment_.load()->getInfo(status.get(), static_cast<unsigned>(items.size()), items.data(),
                              static_cast<unsigned>(reply.size()), reply.data());
  status.Check();
  dialect_ = 3;
  if (reply[0] == isc_info_db_sql_dialect) {
    const unsigned length = ReadLittleEndian(&reply[1], 2);
    if (length >= 1 && length <= 4) dialect_ = ReadLittleEndian(&reply[3], length);
  }
}

void FbConnection::Close() {
  if (!Connected()) return;
  for (FbAttachmentUser* user : std::vector<FbAttachmentUser*>(users_)) user->ReleaseServerObjects();
  std::exception_ptr commit_error;
  for (FbTransaction* transaction : std::vector<FbTransaction*>(transactions_)) {
    try {
      transaction->Commit();
    } catch (const std::exception&) {
      if (!commit_error) commit_error = std::current_exception();
      transaction->Abandon();
    }
  }
  FbStatus status;
  CountCall();
  attachment_.load()->detach(status.get());
  if ((status.get()->getState() & Firebird::IStatus::STATE_ERRORS) != 0) {
    attachment_.load()->release();  // a broken link: let go of the client's side
  }
  attachment_ = nullptr;
  if (commit_error) std::rethrow_exception(commit_error);
}

void FbConnection::Abandon() {
  if (!Connected()) return;
  for (FbAttachmentUser* user : std::vector<FbAttachmentUser*>(users_)) user->AbandonServerObjects();
  for (FbTransaction* transaction : std::vector<FbTransaction*>(transactions_)) transaction->Abandon();
  attachment_.load()->release();
  attachment_ = nullptr;
}

void FbConnection::ExecuteImmediate(FbTransaction& transaction, std::string_view sql) {
  Firebird::ITransaction* handle = transaction.Handle();
  const std::string text = Utf8ToCp1252(sql);
  FbStatus status;
  CountCall();
  attachment_.load()->execute(status.get(), handle, static_cast<unsigned>(text.size()), text.c_str(),
                              dialect_, nullptr, nullptr, nullptr, nullptr);
  status.Check();
}

Firebird::IAttachment* FbConnection::Attachment() {
  Open();
  return attachment_.load();
}

void FbConnection::AddUser(FbAttachmentUser* user) { users_.push_back(user); }
void FbConnection::RemoveUser(FbAttachmentUser* user) { RemoveFrom(users_, user); }
void FbConnection::AddTransaction(FbTransaction* transaction) { transactions_.push_back(transaction); }
void FbConnection::RemoveTransaction(FbTransaction* transaction) { RemoveFrom(transactions_, transaction); }

}  // namespace vigilato
