// A station whose database goes through the Firebird server on loopback, for faults only a server can
// show: an attachment killed by an administrator, a write waiting on another program's lock. The folder
// is the current directory (the logs land there); the price-service simulator runs on loopback.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "abastix_simulator.h"
#include "alias_section_writer.h"
#include "common/money.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "data/fb_query.h"
#include "station_seed.h"
#include "support/firebird_server.h"
#include "support/private_firebird_server.h"
#include "support/published_price.h"
#include "support/temp_folder.h"

namespace vigilato::testing {

class ServerStation {
 public:
  static constexpr const char* kAlias = "SERVIDOR";
  // The server the tests share on 3050, or one of this station's own that the test may stop and start.
  enum class Server { kShared, kOwn };

  // Call Available() first: without a server nothing else is set up.
  explicit ServerStation(int item_count, Server server = Server::kShared)
      : folder_("vigilato-server-station"), current_(folder_.Path()) {
    if (!StartServer(server)) return;
    simulator_.Start();
    station_db::SeedOptions seed;
    seed.item_count = item_count;
    seed.other_app_base_address = simulator_.BaseUrl();
    seed.database = database_name_;
    seed.password = password_;
    station_db::SeedStationDatabase(seed);
    host_name_ = seed.host_name;

    alias_file_ = folder_ / "Cortessa.ini";
    WriteAliasSection(alias_file_, {kAlias, "FIREBIRD", seed.database, "SYSDBA", password_});
    settings_ = std::make_unique<TSettings>(folder_ / "Vigilato.ini");
    SettingsValues values;
    values.AliasOrv = kAlias;
    values.HostClone = host_name_;
    values.TipoEnvio = kTipoEnvioCombustivelEItem;
    settings_->SetValues(values);
    dm_ = std::make_unique<TDM>(alias_file_);
    direct_ = NewConnection();
  }

  ~ServerStation() {
    if (own_server_) own_server_->Thaw();  // the attachments close before the server goes
    simulator_.Stop();
  }

  bool Available() const { return available_; }
  const std::string& Reason() const { return reason_; }

  // Only for a station with a server of its own. The test's attachment goes with the server and is
  // opened again when it is back.
  void StopServer() {
    direct_.reset();
    own_server_->Stop();
  }
  bool RestartServer() {
    if (!own_server_->Start()) return false;
    direct_ = NewConnection();
    return true;
  }

  // Only for a station with a server of its own: the server stops answering (it holds its connections
  // and takes new ones, and says nothing), and goes on. The test's own attachment must stay unused
  // while the server is frozen.
  bool FreezeServer() { return own_server_->Freeze(); }
  bool ThawServer() { return own_server_->Thaw(); }

  TDM& Dm() { return *dm_; }
  const std::filesystem::path& AliasFile() const { return alias_file_; }
  TSettings& Settings() { return *settings_; }
  AbastixSimulator& Simulator() { return simulator_; }
  TDM& Direct() { return *direct_; }
  const std::filesystem::path& Folder() const { return folder_.Path(); }

  // Another program's attachment to the station database.
  std::unique_ptr<TDM> NewConnection() const {
    auto dm = std::make_unique<TDM>(alias_file_);
    dm->ConectaBD(kAlias);
    return dm;
  }

  // Runs a statement on the test's own attachment and commits it.
  void Exec(const std::string& sql, const std::function<void(FbQuery&)>& bind = {}) {
    const std::unique_ptr<FbQuery> query = direct_->NewQueryAlteracao();
    query->SetSql(sql);
    if (bind) bind(*query);
    direct_->IniciaTransacaoAlteracao();
    query->ExecSQL();
    direct_->ConfirmaTransacao();
  }

  // Reads through a fresh snapshot of the test's own attachment.
  void Select(const std::string& sql, const std::function<void(const FbQuery&)>& row) {
    direct_->AtualizaTransacaoPesquisa();
    const std::unique_ptr<FbQuery> query = direct_->NewQuery();
    query->SetSql(sql);
    for (query->Open(); !query->Eof(); query->Next()) row(*query);
    query->Close();
    direct_->AtualizaTransacaoPesquisa();
  }

  int Count(const std::string& sql) {
    int count = 0;
    Select(sql, [&](const FbQuery& q) { count = q.FieldInt("n"); });
    return count;
  }

  void SetPrice(const std::string& cod_barra, Money price) {
    Exec("update tab_item set val_preco_a = :preco where cod_barra = :cod_barra", [&](FbQuery& q) {
      q.SetMoney("preco", price);
      q.SetText("cod_barra", cod_barra);
    });
  }

  std::map<std::string, Money> ItemPrices() {
    std::map<std::string, Money> prices;
    Select("select cod_barra, val_preco_a from tab_item",
           [&](const FbQuery& q) { prices[q.FieldText("cod_barra")] = q.FieldMoney("val_preco_a"); });
    return prices;
  }

  // Every item's latest price at the service is its current standard price, and nothing is pending.
  bool InStep() {
    if (Count("select count(*) as n from tab_monitoramento_preco where ind_notificado <> 'S'") != 0)
      return false;
    for (const auto& [cod_barra, price] : ItemPrices()) {
      if (!PublishedAt(simulator_.Record(), cod_barra, price)) return false;
    }
    return true;
  }

 private:
  bool StartServer(Server server) {
    const std::filesystem::path database = folder_ / "station.fdb";
    if (server == Server::kShared) {
      const LoopbackFirebirdServer shared;
      available_ = shared.Available();
      reason_ = shared.Reason();
      password_ = shared.SysdbaPassword();
      database_name_ = LoopbackFirebirdServer::DatabaseName(database);
    } else {
      own_server_ = std::make_unique<PrivateFirebirdServer>(folder_ / "server");
      available_ = own_server_->Available();
      reason_ = own_server_->Reason();
      password_ = own_server_->SysdbaPassword();
      database_name_ = own_server_->DatabaseName(database);
    }
    if (available_) LoopbackFirebirdServer::ServerWritableFolder(folder_.Path());
    return available_;
  }

  TempFolder folder_;
  ScopedCurrentDirectory current_;
  // After the folder and before the attachments: it stops once they are closed, before its files go.
  std::unique_ptr<PrivateFirebirdServer> own_server_;
  AbastixSimulator simulator_;
  std::string host_name_;
  std::filesystem::path alias_file_;
  std::unique_ptr<TSettings> settings_;
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<TDM> direct_;
  bool available_ = false;
  std::string reason_;
  std::string password_;
  std::string database_name_;
};

}  // namespace vigilato::testing
