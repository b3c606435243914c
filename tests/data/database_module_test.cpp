// The database module against real station databases: the embedded engine, and a server on loopback.
#include "data/database_module.h"

#include <gtest/gtest.h>

#include <set>

#include "alias_section_writer.h"
#include "data/database_error.h"
#include "data/fb_connection.h"
#include "station_seed.h"
#include "support/firebird_server.h"
#include "support/recording_notifier.h"
#include "support/seeded_database.h"
#include "support/temp_folder.h"
#include "support/test_database.h"

namespace vigilato {
namespace {

using testing::RecordingNotifier;
using testing::SeededDatabase;

constexpr const char* kPendingCount = "select count(*) as n from tab_monitoramento_preco";
constexpr const char* kInsertMonitoring =
    "INSERT INTO TAB_MONITORAMENTO_PRECO (COD_BARRA, IND_APP, IND_NOTIFICADO, IND_ITEM_NOVO, "
    "VAL_ULTIMO_PRECO, "
    "DTA_ALTERACAO) VALUES (:COD_BARRA, :IND_APP, :IND_NOTIFICADO, :IND_ITEM_NOVO, :VAL_ULTIMO_PRECO, "
    ":DTA_ALTERACAO);";

class DatabaseModuleTest : public ::testing::Test {
 protected:
  void Connect() {
    dm_.ConectaBD(db_.Alias());
    ASSERT_TRUE(dm_.Connected());
  }

  int ReadCount() {
    const auto query = dm_.NewQuery();
    query->SetSql(kPendingCount);
    query->Open();
    return query->FieldInt("n");
  }

  // Executes the monitoring insert for `barcode` in TransAlteracao, without committing.
  void InsertMonitoringRow(const std::string& barcode) {
    const auto query = dm_.NewQueryAlteracao();
    query->SetSql(kInsertMonitoring);
    query->SetText("COD_BARRA", barcode);
    query->SetText("IND_APP", "AX");
    query->SetText("IND_NOTIFICADO", "N");
    query->SetText("IND_ITEM_NOVO", "S");
    query->SetMoney("VAL_ULTIMO_PRECO", Money::FromCount(62990));
    query->SetDate("DTA_ALTERACAO", LocalNow());
    query->ExecSQL();
  }

  int CountSeenOutside() const { return db_.QueryInt(kPendingCount); }

  void AddAlias(const std::string& name, const std::filesystem::path& database) {
    WriteAliasSection(db_.AliasFile(), testing::TestDatabaseAlias(name, database));
  }

  RecordingNotifier notifier_;
  SeededDatabase db_;
  TDM dm_{db_.AliasFile()};
};

TEST_F(DatabaseModuleTest, ReadsParametersAndAMissingRowGivesEmptyText) {
  Connect();
  EXPECT_EQ(dm_.ObtemValorParametroSistema(5), "VAVEZEZIV3");
  EXPECT_EQ(dm_.ObtemValorParametroHost(20011, "CAIXA01"), "Outros");
  EXPECT_EQ(dm_.ObtemValorParametroHost(20008, "CAIXA01"), "http://127.0.0.1:8380");
  EXPECT_EQ(dm_.ObtemValorParametroSistema(424242), "");
  EXPECT_EQ(dm_.ObtemValorParametroHost(20011, "OUTRO-HOST"), "");
  EXPECT_EQ(dm_.ObtemValorParametroHost(20011, "caixa01"), "");  // compared as the database compares text
  EXPECT_TRUE(notifier_.Errors().empty());
}

TEST_F(DatabaseModuleTest, QueriesOpenTheConnectionOnDemandWithTheLastLogin) {
  Connect();
  dm_.Disconnect();
  EXPECT_FALSE(dm_.Connected());
  EXPECT_EQ(dm_.ObtemValorParametroSistema(5), "VAVEZEZIV3");
  EXPECT_TRUE(dm_.Connected());
}

TEST_F(DatabaseModuleTest, HostListIsAppendedToAndNeverRaises) {
  db_.Execute(
      "insert into tab_parametro_host (cod_parametro, nom_host, val_parametro) values (20011, 'PISTA', '')");
  Connect();
  std::vector<std::string> hosts = {"kept"};
  dm_.ObtemListaHosts(hosts);
  ASSERT_EQ(hosts.size(), 3u);
  EXPECT_EQ(hosts[0], "kept");
  EXPECT_EQ((std::set<std::string>{hosts[1], hosts[2]}), (std::set<std::string>{"CAIXA01", "PISTA"}));

  // A database without the parameter table: no hosts and no error; the parameter readers do raise.
  testing::TempFolder folder;
  FbConnection bare;
  testing::UseTestDatabase(bare, folder / "bare.fdb");
  bare.Create(FbCreateOptions{});
  bare.Close();
  AddAlias("VAZIO", folder / "bare.fdb");
  dm_.ConectaBD("VAZIO");
  std::vector<std::string> none = {"kept"};
  EXPECT_NO_THROW(dm_.ObtemListaHosts(none));
  EXPECT_EQ(none, std::vector<std::string>{"kept"});
  EXPECT_THROW(dm_.ObtemValorParametroSistema(5), DatabaseError);
}

TEST_F(DatabaseModuleTest, ReadingTransactionKeepsItsSnapshotUntilRefreshed) {
  Connect();
  EXPECT_EQ(ReadCount(), 0);
  EXPECT_TRUE(dm_.TransPesquisaActive());
  db_.Execute("insert into tab_monitoramento_preco (cod_barra, ind_app) values ('9000001', 'AX')");
  EXPECT_EQ(ReadCount(), 0);  // the pass sees its snapshot
  dm_.AtualizaTransacaoPesquisa();
  EXPECT_FALSE(dm_.TransPesquisaActive());
  EXPECT_EQ(ReadCount(), 1);  // a new snapshot after the commit
}

TEST_F(DatabaseModuleTest, WritesAreSeenElsewhereOnlyAfterConfirmaTransacao) {
  Connect();
  EXPECT_FALSE(dm_.TransAlteracaoActive());
  dm_.IniciaTransacaoAlteracao();
  EXPECT_TRUE(dm_.TransAlteracaoActive());
  InsertMonitoringRow("9000001");
  EXPECT_EQ(CountSeenOutside(), 0);
  dm_.ConfirmaTransacao();
  EXPECT_FALSE(dm_.TransAlteracaoActive());
  EXPECT_EQ(CountSeenOutside(), 1);
  dm_.ConfirmaTransacao();  // nothing active: nothing happens
  dm_.AtualizaTransacaoPesquisa();
  EXPECT_FALSE(dm_.TransPesquisaActive());
}

TEST_F(DatabaseModuleTest, FailedWriteLeavesTheWritingTransactionActiveAndTheNextCommitKeepsItsWork) {
  Connect();
  dm_.IniciaTransacaoAlteracao();
  InsertMonitoringRow("9000001");
  EXPECT_THROW(InsertMonitoringRow("9000001"), DatabaseError);  // the primary key refuses a second row
  EXPECT_TRUE(dm_.TransAlteracaoActive());
  dm_.IniciaTransacaoAlteracao();  // keeps using the open transaction
  InsertMonitoringRow("9000002");
  EXPECT_EQ(CountSeenOutside(), 0);
  dm_.ConfirmaTransacao();
  EXPECT_EQ(CountSeenOutside(), 2);
}

TEST_F(DatabaseModuleTest, MissingAliasShowsTwoMessagesAndLeavesTheOpenConnectionAsItWas) {
  Connect();
  EXPECT_EQ(ReadCount(), 0);
  dm_.IniciaTransacaoAlteracao();
  InsertMonitoringRow("9000001");

  dm_.ConectaBD("NAO_EXISTE");

  EXPECT_EQ(notifier_.Errors(),
            std::vector<std::string>{"O Alias [NAO_EXISTE] não está configurado. Sessão não existe."});
  EXPECT_EQ(notifier_.Warnings(), std::vector<std::string>{"O Alias não está configurado."});
  EXPECT_TRUE(dm_.Connected());
  EXPECT_TRUE(dm_.TransPesquisaActive());
  EXPECT_TRUE(dm_.TransAlteracaoActive());
  EXPECT_EQ(CountSeenOutside(), 0);  // nothing was committed on the way
  dm_.ConfirmaTransacao();
  EXPECT_EQ(CountSeenOutside(), 1);
}

TEST_F(DatabaseModuleTest, MissingAliasBeforeAnyConnectionLeavesItClosed) {
  dm_.ConectaBD("");
  EXPECT_EQ(notifier_.Errors().size(), 1u);
  EXPECT_EQ(notifier_.Warnings().size(), 1u);
  EXPECT_FALSE(dm_.Connected());
}

TEST_F(DatabaseModuleTest, ReconnectingToTheSameAliasCommitsBothTransactions) {
  Connect();
  EXPECT_EQ(ReadCount(), 0);
  dm_.IniciaTransacaoAlteracao();
  InsertMonitoringRow("9000001");
  const std::uint64_t calls_before = dm_.DatabaseCallCount();

  dm_.ConectaBD("estacao");  // section names match without regard to case

  EXPECT_TRUE(dm_.Connected());
  EXPECT_FALSE(dm_.TransPesquisaActive());
  EXPECT_FALSE(dm_.TransAlteracaoActive());
  EXPECT_EQ(CountSeenOutside(), 1);
  EXPECT_GT(dm_.DatabaseCallCount(), calls_before);  // commits, detach and attach went to the database
  EXPECT_EQ(ReadCount(), 1);
  EXPECT_TRUE(notifier_.Errors().empty());
}

TEST_F(DatabaseModuleTest, FailedOpenRaisesAndLeavesTheConnectionClosed) {
  Connect();
  AddAlias("PERDIDO", db_.Folder() / "no-such-folder" / "missing.fdb");
  EXPECT_THROW(dm_.ConectaBD("PERDIDO"), DatabaseError);
  EXPECT_FALSE(dm_.Connected());
  EXPECT_TRUE(notifier_.Errors().empty());
  dm_.ConectaBD(db_.Alias());
  EXPECT_TRUE(dm_.Connected());
}

TEST_F(DatabaseModuleTest, ReleasingTheModuleCommitsItsWrites) {
  {
    TDM module(db_.AliasFile());
    module.ConectaBD(db_.Alias());
    module.IniciaTransacaoAlteracao();
    const auto query = module.NewQueryAlteracao();
    query->SetSql("update tab_item set val_preco_a = 9.99 where cod_barra = '9000001'");
    query->ExecSQL();
  }
  EXPECT_EQ(db_.QueryText("select val_preco_a from tab_item where cod_barra = '9000001'"), "9.99");
}

TEST_F(DatabaseModuleTest, CountsOnlyTheCallsMadeThroughIt) {
  const std::uint64_t at_start = dm_.DatabaseCallCount();
  EXPECT_EQ(at_start, 0u);
  Connect();
  dm_.ObtemValorParametroSistema(5);
  const std::uint64_t after_reads = dm_.DatabaseCallCount();
  EXPECT_GT(after_reads, at_start);
  db_.Execute("update tab_item set val_preco_a = 1 where cod_barra = '9000001'");  // another attachment
  EXPECT_EQ(dm_.DatabaseCallCount(), after_reads);
}

// A station database seeded on the loopback server in `folder`, named by the alias REMOTO in the alias
// file returned.
std::filesystem::path StationOnServer(const testing::LoopbackFirebirdServer& server,
                                      const testing::TempFolder& folder) {
  testing::LoopbackFirebirdServer::ServerWritableFolder(folder.Path());
  station_db::SeedOptions seed;
  seed.database = testing::LoopbackFirebirdServer::DatabaseName(folder / "station.fdb");
  seed.password = server.SysdbaPassword();
  seed.host_name = "SERVIDOR";
  station_db::SeedStationDatabase(seed);
  const auto alias_file = folder / "Cortessa.ini";
  WriteAliasSection(alias_file,
                    AliasEntry{"REMOTO", "Firebird", seed.database, "SYSDBA", server.SysdbaPassword()});
  return alias_file;
}

TEST(DatabaseModuleServerTest, OpensADatabaseOnALoopbackServerThroughAnAlias) {
  testing::LoopbackFirebirdServer server;
  if (!server.Available()) GTEST_SKIP() << "Firebird server test skipped: " << server.Reason();
  RecordingNotifier notifier;
  testing::TempFolder folder("vigilato-server");
  const auto alias_file = StationOnServer(server, folder);
  const std::string database = testing::LoopbackFirebirdServer::DatabaseName(folder / "station.fdb");
  WriteAliasSection(alias_file, AliasEntry{"ERRADO", "Firebird", database, "SYSDBA", "not-the-password"});
  WriteAliasSection(alias_file,
                    AliasEntry{"PORTA", "Firebird",
                               "127.0.0.1/" + std::to_string(server.Port()) + ":" +
                                   testing::LoopbackFirebirdServer::ServerPath(folder / "station.fdb"),
                               "SYSDBA", server.SysdbaPassword()});

  TDM dm(alias_file);
  dm.ConectaBD("REMOTO");
  EXPECT_TRUE(dm.Connected());
  EXPECT_EQ(dm.ObtemValorParametroHost(20011, "SERVIDOR"), "Outros");
  std::vector<std::string> hosts;
  dm.ObtemListaHosts(hosts);
  EXPECT_EQ(hosts, std::vector<std::string>{"SERVIDOR"});

  EXPECT_THROW(dm.ConectaBD("ERRADO"), DatabaseError);  // the server refuses the login
  EXPECT_FALSE(dm.Connected());
  dm.ConectaBD("PORTA");
  EXPECT_EQ(dm.ObtemValorParametroSistema(5), "VAVEZEZIV3");
  EXPECT_TRUE(notifier.Errors().empty());
}

// The end of the system with a step failing on a server's connection: the calls are ended (each one
// aborts the connection at once, from the watchdog's thread), then the worker rolls its transactions back
// and the host closes the database. Through the network client a rollback on an aborted connection
// succeeds and releases its interface although the watchdog ended the call: the interface must then not
// be released a second time (a crash of the service at its stop). Repeated, since whether the watchdog
// ends each call first is a race.
TEST(DatabaseModuleServerTest, EndingTheTransactionsAfterTheCallsWereEndedReleasesEachInterfaceOnce) {
  testing::LoopbackFirebirdServer server;
  if (!server.Available()) GTEST_SKIP() << "Firebird server test skipped: " << server.Reason();
  testing::TempFolder folder("vigilato-server");
  const auto alias_file = StationOnServer(server, folder);
  for (int round = 0; round < 20; ++round) {
    TDM dm(alias_file);
    dm.ConectaBD("REMOTO");
    ASSERT_EQ(dm.ObtemValorParametroSistema(5), "VAVEZEZIV3");  // the reading transaction active
    dm.IniciaTransacaoAlteracao();
    dm.EndCallsNow();
    EXPECT_FALSE(dm.RecuperaAposFalha(false));
    dm.Disconnect();
    EXPECT_FALSE(dm.Connected());
  }
}

}  // namespace
}  // namespace vigilato
