// A transaction on an FbConnection, started on demand: snapshot, read-write, waiting on locks (for
// ever, the server's default, or up to a lock time-out). Committing closes the cursors open in it
// first.
#pragma once

#include <firebird/Interface.h>

#include <chrono>
#include <optional>
#include <vector>

#include "data/fb_handle.h"
#include "data/fb_users.h"

namespace vigilato {

class FbConnection;

// Something with a cursor open in the transaction, closed before the transaction ends.
class FbTransactionUser {
 public:
  virtual void CloseCursor() = 0;

 protected:
  ~FbTransactionUser() = default;
};

class FbTransaction {
 public:
  explicit FbTransaction(FbConnection& connection);
  ~FbTransaction();  // commits when active; errors are dropped here
  FbTransaction(const FbTransaction&) = delete;
  FbTransaction& operator=(const FbTransaction&) = delete;

  // A statement that waits on another transaction's lock fails with the server's message (for an
  // update: "deadlock", "update conflicts with concurrent update") after `timeout`; none: it waits
  // until the other ends. Used from the next start on.
  void SetLockTimeout(std::optional<std::chrono::seconds> timeout);

  // Starts the transaction when it is not active, opening the connection when it is closed. Raises
  // DatabaseError once the connection has gone.
  void Start();
  // Commits when active; does nothing otherwise. A failed commit leaves the transaction active.
  void Commit();
  bool Active() const { return static_cast<bool>(handle_); }
  // Rolls back when active. A snapshot transaction that met a write conflict would meet it again on
  // every later write, so a failed write's transaction is ended this way. When the rollback fails (the
  // link is gone) the handle is let go all the same; nothing is raised.
  void Rollback();

  // The transaction handle, started on demand.
  Firebird::ITransaction* Handle();

  // The connection is closing without a working attachment: forget the handle.
  void Abandon();

  // What has a cursor open in the transaction: closed before it ends.
  FbUsers<FbTransactionUser>& Users() { return users_; }
  // False once the connection has gone (it committed or let go of the transaction then).
  bool ConnectionAlive() const { return in_connection_.OwnerAlive(); }

 private:
  FbConnection& connection_;
  FbUsers<FbTransaction>::Membership in_connection_;
  FbHandle<Firebird::ITransaction> handle_;
  std::vector<unsigned char> parameters_;  // empty: the server's defaults
  FbUsers<FbTransactionUser> users_;
};

}  // namespace vigilato
