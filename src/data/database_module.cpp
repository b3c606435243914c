#include "data/database_module.h"

#include <exception>
#include <mutex>

#include "config/alias_file.h"
#include "data/fb_transaction.h"
#include "platform/user_notifier.h"

namespace vigilato {
namespace {

constexpr const char* kAliasNotConfigured = "O Alias não está configurado.";
constexpr const char* kHostListSql = "select distinct(a.nom_host) as host from tab_parametro_host a";
constexpr const char* kSystemParameterSql =
    "select a.val_parametro from tab_parametro_sistema a where a.cod_parametro = :cod_parametro";
constexpr const char* kHostParameterSql =
    "select a.val_parametro from tab_parametro_host a where a.cod_parametro = :cod_parametro and a.nom_host "
    "= "
    ":nom_host";

}  // namespace

struct TDM::Impl {
  std::filesystem::path alias_file;
  FbConnection db_orv;
  FbTransaction trans_pesquisa{db_orv};
  FbTransaction trans_alteracao{db_orv};
  FbTimeouts timeouts;
  std::mutex ending_lock;
  bool ending = false;
};

TDM::TDM(std::filesystem::path alias_file) : impl_(std::make_unique<Impl>()) {
  impl_->alias_file = alias_file.empty() ? DefaultAliasFilePath() : std::move(alias_file);
  SetTimeouts(FbTimeouts{});
}

TDM::~TDM() {
  try {
    Disconnect();
  } catch (const std::exception&) {
    // Shutting down: nothing left to report to.
  }
}

void TDM::ConectaBD(const std::string& alias) {
  std::string tipo, base, usuario, senha;
  if (!LeConfiguracaoAlias(alias, tipo, base, usuario, senha, impl_->alias_file)) {
    CurrentUserNotifier().ShowWarning(kAliasNotConfigured);
    return;  // the connection stays as it was
  }
  // Closed even when it is open to the same alias; closing commits the active transactions.
  impl_->db_orv.Close();
  impl_->db_orv.SetDatabaseName(base);
  impl_->db_orv.SetLogin(usuario, senha);
  impl_->db_orv.Open();
}

bool TDM::Connected() const { return impl_->db_orv.Connected(); }

bool TDM::RecuperaAposFalha(bool connection_lost) {
  if (!impl_->db_orv.Connected()) return false;
  if (!connection_lost) {
    impl_->trans_alteracao.Rollback();
    // The snapshot is let go too: the worker is about to wait, and an open one holds back the
    // server's garbage collection for the whole database meanwhile.
    impl_->trans_pesquisa.Rollback();
    return false;
  }
  // No call to the server here: on an attachment it has ended, a commit or a ping may never be answered.
  impl_->db_orv.Abandon();
  return true;
}

void TDM::Disconnect() { impl_->db_orv.Close(); }

void TDM::SetTimeouts(const FbTimeouts& timeouts) {
  impl_->timeouts = timeouts;
  impl_->db_orv.SetCallTimeLimit(timeouts.call);
  // Only the writes wait on locks; the reading transaction's snapshot never does.
  impl_->trans_alteracao.SetLockTimeout(timeouts.lock);
}

FbTimeouts TDM::Timeouts() const { return impl_->timeouts; }

void TDM::EndCallsNow() {
  {
    const std::lock_guard lock(impl_->ending_lock);
    impl_->ending = true;
  }
  impl_->db_orv.RefuseOpens();
  impl_->db_orv.Watchdog().EndCallsNow();
}

void TDM::ReportUnlessEnding(const std::function<void()>& report) {
  const std::lock_guard lock(impl_->ending_lock);
  if (!impl_->ending) report();
}

std::unique_ptr<FbQuery> TDM::NewQuery() {
  return std::make_unique<FbQuery>(impl_->db_orv, impl_->trans_pesquisa);
}

std::unique_ptr<FbQuery> TDM::NewQueryAlteracao() {
  return std::make_unique<FbQuery>(impl_->db_orv, impl_->trans_alteracao);
}

void TDM::IniciaTransacaoAlteracao() { impl_->trans_alteracao.Start(); }

void TDM::ConfirmaTransacao() { impl_->trans_alteracao.Commit(); }

void TDM::AtualizaTransacaoPesquisa() { impl_->trans_pesquisa.Commit(); }

bool TDM::TransAlteracaoActive() const { return impl_->trans_alteracao.Active(); }

bool TDM::TransPesquisaActive() const { return impl_->trans_pesquisa.Active(); }

void TDM::ObtemListaHosts(std::vector<std::string>& lista) {
  try {
    const std::unique_ptr<FbQuery> query = NewQuery();
    query->SetSql(kHostListSql);
    for (query->Open(); !query->Eof(); query->Next()) lista.push_back(query->FieldText("host"));
  } catch (const std::exception&) {
    // The list keeps what was appended before the failure; callers only offer its entries.
  }
}

std::string TDM::ObtemValorParametroSistema(int cod_parametro) {
  const std::unique_ptr<FbQuery> query = NewQuery();
  query->SetSql(kSystemParameterSql);
  query->SetInt("cod_parametro", cod_parametro);
  query->Open();
  return query->Eof() ? std::string() : query->FieldText("val_parametro");
}

std::string TDM::ObtemValorParametroHost(int cod_parametro, const std::string& nom_host) {
  const std::unique_ptr<FbQuery> query = NewQuery();
  query->SetSql(kHostParameterSql);
  query->SetInt("cod_parametro", cod_parametro);
  query->SetText("nom_host", nom_host);
  query->Open();
  return query->Eof() ? std::string() : query->FieldText("val_parametro");
}

std::uint64_t TDM::DatabaseCallCount() const { return impl_->db_orv.CallCount(); }

}  // namespace vigilato
