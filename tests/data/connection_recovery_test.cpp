// Recovering the database module after a failed step: a connection the server has ended is seen as
// closed and reopens; a writing transaction that met a write conflict is rolled back, so the next write
// runs in a fresh snapshot instead of meeting the same conflict for good; a write that waits on another
// program's lock gives up after the lock time-out instead of waiting for ever.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "data/database_error.h"
#include "data/database_module.h"
#include "data/fb_query.h"
#include "support/recording_notifier.h"
#include "support/seeded_database.h"

namespace vigilato {
namespace {

using testing::RecordingNotifier;
using testing::SeededDatabase;

constexpr const char* kBarcodeSql = "select first 1 cod_barra from tab_item order by cod_barra";

void UpdatePrice(TDM& dm, const std::string& cod_barra, double price) {
  const std::unique_ptr<FbQuery> update = dm.NewQueryAlteracao();
  update->SetSql("update tab_item set val_preco_a = :preco where cod_barra = :cod_barra");
  update->SetMoney("preco", Money::FromDouble(price));
  update->SetText("cod_barra", cod_barra);
  dm.IniciaTransacaoAlteracao();
  update->ExecSQL();
  dm.ConfirmaTransacao();
}

// The same change left in an open writing transaction, as another program holding its lock.
void UpdatePriceUncommitted(TDM& dm, const std::string& cod_barra, double price) {
  const std::unique_ptr<FbQuery> update = dm.NewQueryAlteracao();
  update->SetSql("update tab_item set val_preco_a = :preco where cod_barra = :cod_barra");
  update->SetMoney("preco", Money::FromDouble(price));
  update->SetText("cod_barra", cod_barra);
  dm.IniciaTransacaoAlteracao();
  update->ExecSQL();
}

TEST(ConnectionRecovery, AnAttachmentEndedByTheServerIsClosedAndReopens) {
  RecordingNotifier notifier;
  SeededDatabase db;
  TDM dm(db.AliasFile());
  dm.ConectaBD(db.Alias());
  EXPECT_EQ(dm.ObtemValorParametroSistema(5), "VAVEZEZIV3");
  EXPECT_FALSE(dm.RecuperaAposFalha(false)) << "a working connection stays open";
  EXPECT_TRUE(dm.Connected());

  db.Execute("delete from mon$attachments where mon$attachment_id <> current_connection");
  bool connection_lost = false;
  try {
    dm.ObtemValorParametroSistema(5);
    ADD_FAILURE() << "the ended attachment still answered";
  } catch (const DatabaseError& error) {
    connection_lost = error.ConnectionLost();
  }
  EXPECT_TRUE(connection_lost) << "the error tells the attachment is gone";
  EXPECT_TRUE(dm.Connected()) << "only the error tells it";

  EXPECT_TRUE(dm.RecuperaAposFalha(connection_lost));
  EXPECT_FALSE(dm.Connected());
  dm.ConectaBD(db.Alias());
  EXPECT_EQ(dm.ObtemValorParametroSistema(5), "VAVEZEZIV3");
  EXPECT_TRUE(notifier.Errors().empty());
}

TEST(ConnectionRecovery, AWriteConflictIsRolledBackSoTheNextWriteSucceeds) {
  SeededDatabase db;
  const std::string cod_barra = db.QueryText(kBarcodeSql);
  TDM dm(db.AliasFile());
  dm.ConectaBD(db.Alias());

  // The writing transaction starts; another program then changes the row and commits.
  dm.IniciaTransacaoAlteracao();
  db.Execute("update tab_item set val_preco_a = 1.25 where cod_barra = '" + cod_barra + "'");
  try {
    UpdatePrice(dm, cod_barra, 2.5);
    ADD_FAILURE() << "no write conflict";
  } catch (const DatabaseError& error) {
    EXPECT_FALSE(error.ConnectionLost()) << error.what();
  }
  EXPECT_TRUE(dm.TransAlteracaoActive());
  EXPECT_THROW(UpdatePrice(dm, cod_barra, 2.5), DatabaseError) << "the old snapshot conflicts again";

  EXPECT_FALSE(dm.RecuperaAposFalha(false)) << "the connection itself is fine";
  EXPECT_FALSE(dm.TransAlteracaoActive());
  EXPECT_NO_THROW(UpdatePrice(dm, cod_barra, 2.5));
  EXPECT_EQ(db.QueryInt("select cast(val_preco_a * 100 as integer) from tab_item where cod_barra = '" +
                        cod_barra + "'"),
            250);
}

TEST(ConnectionRecovery, AWriteWaitingOnAnotherProgramsLockGivesUpAfterTheLockTimeout) {
  using namespace std::chrono_literals;
  constexpr auto kWriteDeadline = 60s;  // far beyond the time-out of 1 s; against hanging, not for speed
  SeededDatabase db;
  const std::string cod_barra = db.QueryText(kBarcodeSql);
  TDM dm(db.AliasFile());
  dm.ConectaBD(db.Alias());
  FbTimeouts timeouts;
  timeouts.lock = 1s;
  dm.SetTimeouts(timeouts);
  EXPECT_EQ(dm.Timeouts().lock, 1s);

  // Another program changes the row and keeps its transaction open.
  TDM other(db.AliasFile());
  other.ConectaBD(db.Alias());
  UpdatePriceUncommitted(other, cod_barra, 1.25);

  std::future<void> write = std::async(std::launch::async, [&] { UpdatePrice(dm, cod_barra, 2.5); });
  if (write.wait_for(kWriteDeadline) != std::future_status::ready) {
    other.ConfirmaTransacao();  // lets the waiting write go on, so the test ends
    write.wait();
    FAIL() << "the write still waited on the lock after " << kWriteDeadline.count() << " s";
  }
  try {
    write.get();
    FAIL() << "the write went through another program's lock";
  } catch (const DatabaseError& error) {
    // The server's message for a lock it waited on in vain.
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("deadlock", 0), 0u) << message;
    EXPECT_NE(message.find("update conflicts with concurrent update"), std::string::npos) << message;
    EXPECT_FALSE(error.ConnectionLost());
  }
  EXPECT_FALSE(dm.RecuperaAposFalha(false));
  EXPECT_FALSE(dm.TransAlteracaoActive());

  other.ConfirmaTransacao();
  EXPECT_NO_THROW(UpdatePrice(dm, cod_barra, 2.5)) << "once the other program committed";
  EXPECT_EQ(db.QueryInt("select cast(val_preco_a * 100 as integer) from tab_item where cod_barra = '" +
                        cod_barra + "'"),
            250);
}

TEST(ConnectionRecovery, AClosedModuleHasNothingToRecover) {
  SeededDatabase db;
  TDM dm(db.AliasFile());
  EXPECT_FALSE(dm.RecuperaAposFalha(true));
  EXPECT_FALSE(dm.Connected());
}

}  // namespace
}  // namespace vigilato
