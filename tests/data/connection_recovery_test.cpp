// Recovering the database module after a failed step: a connection the server has ended is seen as
// closed and reopens; a writing transaction that met a write conflict is rolled back, so the next write
// runs in a fresh snapshot instead of meeting the same conflict for good.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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

TEST(ConnectionRecovery, AClosedModuleHasNothingToRecover) {
  SeededDatabase db;
  TDM dm(db.AliasFile());
  EXPECT_FALSE(dm.RecuperaAposFalha(true));
  EXPECT_FALSE(dm.Connected());
}

}  // namespace
}  // namespace vigilato
