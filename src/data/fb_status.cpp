#include "data/fb_status.h"

#include <array>

#include "platform/cp1252.h"

namespace vigilato {

Firebird::IMaster* FbMaster() {
  static Firebird::IMaster* const master = Firebird::fb_get_master_interface();
  return master;
}

FbStatus::FbStatus() : status_(FbMaster()->getStatus()), wrapper_(status_) {}

FbStatus::~FbStatus() { status_->dispose(); }

std::string FbStatus::Message() {
  if (!wrapper_.hasData() || (wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) == 0) return {};
  std::array<char, 2048> buffer{};
  FbMaster()->getUtilInterface()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()),
                                               &wrapper_);
  // The server speaks the connection's character set, Windows-1252.
  std::string message = Cp1252ToUtf8(buffer.data());
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message;
}

void FbStatus::Check() {
  if ((wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) == 0) return;
  std::string message = Message();
  wrapper_.init();
  throw DatabaseError(message.empty() ? "Erro de banco de dados" : message);
}

}  // namespace vigilato
