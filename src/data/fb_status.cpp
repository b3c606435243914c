#include "data/fb_status.h"

#include <array>
#include <cstdlib>

#include <iberror.h>

#include "platform/cp1252.h"
#include "platform/firebird_client.h"

namespace vigilato {

namespace {

// At exit the client library lets go of its engine, plugins and caches (the embedded engine flushes
// and closes its databases here).
void ShutDownClientLibrary() {
  const FbHandle<Firebird::IProvider> provider(FbMaster()->getDispatcher());
  FbStatus status;
  provider->shutdown(status.get(), 0, fb_shutrsn_app_stopped);
}

}  // namespace

Firebird::IMaster* FbMaster() {
  // A missing client fails the step that needed the database, as any database error does; the
  // initialisation is tried again on the next call.
  static Firebird::IMaster* const master = [] {
    try {
      Firebird::IMaster* const m = FirebirdMasterInterface();
      std::atexit(ShutDownClientLibrary);
      return m;
    } catch (const FirebirdClientUnavailable& error) {
      throw DatabaseError(error.what());
    }
  }();
  return master;
}

FbStatus::FbStatus() : status_(FbMaster()->getStatus()), wrapper_(status_.get()) {}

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

bool FbStatus::ConnectionLost() {
  if ((wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) == 0) return false;
  // The vector holds (kind, value) pairs, a C string with its length as (kind, length, text), up to
  // isc_arg_end; only the error codes (isc_arg_gds) tell how the call failed.
  const ISC_STATUS* vector = wrapper_.getErrors();
  while (*vector != isc_arg_end) {
    const ISC_STATUS kind = vector[0];
    if (kind == isc_arg_gds) {
      switch (vector[1]) {
        case isc_att_shutdown:
        case isc_shutdown:
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_lost_db_connection:
        case isc_conn_lost:
        case isc_bad_db_handle:
          return true;
        default:
          break;
      }
    }
    vector += kind == isc_arg_cstring ? 3 : 2;
  }
  return false;
}

void FbStatus::Check() {
  if ((wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) == 0) return;
  std::string message = Message();
  const bool connection_lost = ConnectionLost();
  wrapper_.init();
  throw DatabaseError(message.empty() ? "Erro de banco de dados" : message, connection_lost);
}

}  // namespace vigilato
