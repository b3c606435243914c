// The database module: the program's one connection to the station database, with its reading
// transaction (TransPesquisa) and its writing transaction (TransAlteracao).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/fb_connection.h"
#include "data/fb_query.h"

namespace vigilato {

class TDM {
 public:
  // `alias_file` is the shared alias file (Cortessa.ini in the Windows folder by default).
  explicit TDM(std::filesystem::path alias_file = {});
  ~TDM();  // closes the connection, committing active transactions
  TDM(const TDM&) = delete;
  TDM& operator=(const TDM&) = delete;

  // (Re)connects to the alias's database. A missing alias shows the alias error and the warning
  // "O Alias não está configurado." and leaves the connection as it was; a failed open raises
  // DatabaseError and leaves the connection closed.
  void ConectaBD(const std::string& alias);
  bool Connected() const;  // DBOrv's connected state
  void Disconnect();       // closes, committing active transactions

  // How long a call may go unanswered (120 s) and a write may wait on another program's lock (30 s;
  // TransAlteracao only) before it fails; tests shorten both. Used from the next call on.
  void SetTimeouts(const FbTimeouts& timeouts);
  FbTimeouts Timeouts() const;
  // From any thread, when the program ends: the call into the database in progress fails at once, and
  // so does every later one (the connection counts as lost), instead of waiting for the server; no
  // connection is opened any more.
  void EndCallsNow();
  // Runs `report` (a failure logged on a thread of its own) unless EndCallsNow has been called: the
  // check and the report run under the lock that EndCallsNow takes, so once it has returned no report
  // runs, and the end's own line stays the last in the log.
  void ReportUnlessEnding(const std::function<void()>& report);

  // Cleans up after a failed step, so the next step starts afresh rather than failing for good: active
  // transactions are rolled back, and when the failure said the connection is lost (the
  // attachment killed, the server stopped, the link broken; DatabaseError::ConnectionLost) the
  // connection is closed, so the next step reconnects. True when the connection was closed here.
  // Never raises.
  bool RecuperaAposFalha(bool connection_lost);

  std::unique_ptr<FbQuery> NewQuery();           // on TransPesquisa
  std::unique_ptr<FbQuery> NewQueryAlteracao();  // on TransAlteracao

  void IniciaTransacaoAlteracao();
  void ConfirmaTransacao();
  void AtualizaTransacaoPesquisa();
  bool TransAlteracaoActive() const;
  bool TransPesquisaActive() const;

  // Appends the station's host names; never raises.
  void ObtemListaHosts(std::vector<std::string>& lista);
  // Empty text when the parameter has no row; database errors raise DatabaseError.
  std::string ObtemValorParametroSistema(int cod_parametro);
  std::string ObtemValorParametroHost(int cod_parametro, const std::string& nom_host);

  // Calls into the database made through this module (opens, executes, commits), for tests that prove
  // a paused worker leaves the database alone.
  std::uint64_t DatabaseCallCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vigilato
