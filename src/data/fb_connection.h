// An attachment to a Firebird database: the database name and login last given, opened on demand.
// Texts cross it in Windows-1252 (the station databases' character set) and are UTF-8 on our side.
#pragma once

#include <firebird/Interface.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/call_watchdog.h"
#include "data/fb_handle.h"
#include "data/fb_users.h"

namespace vigilato {

class FbTransaction;

// Something holding server objects of the attachment (prepared statements, cursors) that must let go
// of them before the attachment closes.
class FbAttachmentUser {
 public:
  virtual void ReleaseServerObjects() = 0;
  // The same without a word to the server: the attachment is gone, and a call on it may never return.
  virtual void AbandonServerObjects() = 0;

 protected:
  ~FbAttachmentUser() = default;
};

// How long the database may keep the program waiting.
struct FbTimeouts {
  // A call into the database that has not returned after this long is ended from another thread: the
  // client side of the connection is closed, the call fails (DatabaseError::ConnectionLost) and the
  // next use reconnects. Opening a connection waits as long for the server to answer.
  std::chrono::milliseconds call = std::chrono::seconds(120);
  // A write that waits on another transaction's lock fails with the server's message after this long
  // (whole seconds, at least one).
  std::chrono::seconds lock = std::chrono::seconds(30);
};

// How a new database is made.
struct FbCreateOptions {
  int page_size = 8192;
  int dialect = 1;
  std::string character_set = "WIN1252";
  bool forced_writes = true;  // off: faster, for demo and test databases
};

class FbConnection {
 public:
  FbConnection();
  ~FbConnection();  // closes, committing active transactions; errors are dropped here
  FbConnection(const FbConnection&) = delete;
  FbConnection& operator=(const FbConnection&) = delete;

  // A file path opens the database in-process (embedded engine); "host:path" or "host/port:path" goes
  // through a server. The new values are used at the next open.
  void SetDatabaseName(std::string name);
  const std::string& DatabaseName() const { return database_name_; }
  void SetLogin(std::string user, std::string password);

  void Open();  // does nothing when open
  // From any thread, when the program ends: no attachment is opened any more; Open raises DatabaseError
  // (connection lost) instead.
  void RefuseOpens() { opens_refused_ = true; }
  // Creates the database under the name and login given and stays attached to it.
  void Create(const FbCreateOptions& options);
  // Commits the active transactions and detaches; does nothing when closed. When a commit fails the
  // attachment is closed all the same and the commit's error is raised afterwards. Once the calls were
  // ended (a time limit of zero: the system ends) it commits nothing and waits on nothing: the
  // connection is aborted, then detached.
  void Close();
  bool Connected() const { return static_cast<bool>(attachment_); }  // may be asked from any thread
  // Lets go of an attachment the server has ended, and of everything opened on it, without calling the
  // server: after an administrator's kill a server may leave further requests on it unanswered.
  void Abandon();
  // The SQL dialect of the open database; statements are prepared in it.
  unsigned Dialect() const { return dialect_; }

  // A call not returned after `limit` is ended (see FbTimeouts::call); used from the next call on.
  void SetCallTimeLimit(std::chrono::milliseconds limit);
  std::chrono::milliseconds CallTimeLimit() const { return watchdog_.Limit(); }

  // Runs a statement text as it is, without parameters (e.g. DDL whose body uses ":variable").
  void ExecuteImmediate(FbTransaction& transaction, std::string_view sql);

  // The attachment, opened on demand.
  Firebird::IAttachment* Attachment();

  // Every call into the database through this connection (attach, detach, start, commit, prepare,
  // execute, open, fetch).
  void CountCall() { call_count_.fetch_add(1, std::memory_order_relaxed); }
  std::uint64_t CallCount() const { return call_count_.load(std::memory_order_relaxed); }
  CallWatchdog& Watchdog() { return watchdog_; }
  // True once the watchdog has ended a call on the open attachment: every later failure on it comes
  // from that (the client side is closed) and is told so. Cleared when the attachment goes.
  bool CallEndedByWatchdog() const { return call_ended_by_watchdog_; }
  void NoteCallEndedByWatchdog() { call_ended_by_watchdog_ = true; }

  // What stands on the attachment: let go of before it goes.
  FbUsers<FbAttachmentUser>& Users() { return users_; }
  FbUsers<FbTransaction>& Transactions() { return transactions_; }

 private:
  std::vector<unsigned char> ConnectionParameters(const FbCreateOptions* create) const;
  // Attaches to the database, or creates it when `create` is given.
  void Attach(const FbCreateOptions* create);
  void ReadDialect();
  // From the watchdog's thread, while a call on the attachment has not returned.
  void CancelHungCall();
  // Close once the calls were ended.
  void CloseWithoutWaiting();

  std::string database_name_;
  std::string user_;
  std::string password_;
  FbHandle<Firebird::IAttachment> attachment_;
  std::atomic<bool> opens_refused_{false};
  unsigned dialect_ = 3;
  std::atomic<std::uint64_t> call_count_{0};
  FbUsers<FbAttachmentUser> users_;
  FbUsers<FbTransaction> transactions_;
  bool call_ended_by_watchdog_ = false;  // only the thread making the calls touches it
  // Last: its thread is stopped before the attachment goes.
  CallWatchdog watchdog_;
};

}  // namespace vigilato
