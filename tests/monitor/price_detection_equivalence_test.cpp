// The pass asks the database for every examined row's standard price and monitoring row in one statement
// per selection. These tests run it beside the row-by-row pass (support/row_by_row_pass.h) on two databases
// seeded and changed alike, where the two could part: a procedure whose price depends on every input,
// nozzles whose code is not above 0, items without a price or with a negative one, a procedure giving no
// row or two, monitoring rows without a price, of another application, changed in the fourth decimal.
// Both must leave the same monitoring table, report the same items without a price and raise the same
// error.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "config/sending_kind.h"
#include "data/fb_connection.h"
#include "data/fb_query.h"
#include "data/fb_transaction.h"
#include "monitor/price_detection.h"
#include "monitor/unpriced_items.h"
#include "support/row_by_row_pass.h"
#include "support/seeded_database.h"
#include "support/test_database.h"

namespace vigilato {
namespace {

using testing::RowByRowPass;
using testing::SeededDatabase;

// The price depends on the customer, the payment form, the nozzle, the host and the day, so a wrong
// binding shows in the stored value. Barcode "SEMLINHA" gets no row; subgroup "DUAS" gets a second row;
// an item described "ERRO" raises.
constexpr const char* kSensitiveProcedure =
    "CREATE OR ALTER PROCEDURE SP_OBTEM_PRECO_PADRAO (CODCLIENTE INTEGER, CODBARRA VARCHAR(20), "
    "CODBICO INTEGER, NOMHOST VARCHAR(60), CODFORMAPAGTO INTEGER, DATA DATE) "
    "RETURNS (PRECOPADRAO NUMERIC(15,4)) AS "
    "DECLARE VARIABLE EXTRA NUMERIC(15,4); "
    "BEGIN "
    "  IF (CODBARRA = 'SEMLINHA') THEN EXIT; "
    "  IF (EXISTS(SELECT 1 FROM TAB_ITEM WHERE COD_BARRA = :CODBARRA AND DES_ITEM = 'ERRO')) THEN "
    "    EXCEPTION E_SEM_TABELA; "
    "  EXTRA = CODCLIENTE * 0.0001 + CODFORMAPAGTO * 0.001 + COALESCE(CODBICO, 0) * 0.01; "
    "  IF (CODBICO IS NULL) THEN EXTRA = EXTRA + 0.5; "
    "  IF (NOMHOST <> 'CAIXA01') THEN EXTRA = EXTRA + 100; "
    "  IF (DATA <> CAST('TODAY' AS DATE)) THEN EXTRA = EXTRA + 1000; "
    "  FOR SELECT VAL_PRECO_A FROM TAB_ITEM WHERE COD_BARRA = :CODBARRA INTO :PRECOPADRAO DO "
    "  BEGIN "
    "    IF (PRECOPADRAO IS NOT NULL) THEN PRECOPADRAO = PRECOPADRAO + EXTRA; "
    "    SUSPEND; "
    "  END "
    "  FOR SELECT VAL_PRECO_B FROM TAB_ITEM WHERE COD_BARRA = :CODBARRA AND DES_SUBGRUPO_ITEM = 'DUAS' "
    "  INTO :PRECOPADRAO DO SUSPEND; "
    "END";

const PriceLookupInputs kInputs{7, 3, "CAIXA01"};

void ExecuteImmediate(const SeededDatabase& db, const std::string& sql) {
  FbConnection connection;
  testing::UseTestDatabase(connection, db.DatabasePath());
  FbTransaction transaction(connection);
  connection.ExecuteImmediate(transaction, sql);
  transaction.Commit();
}

// Barcode -> "IND_NOTIFICADO IND_ITEM_NOVO VAL_ULTIMO_PRECO DTA_ALTERACAO" of the price service's rows.
std::map<std::string, std::string> MonitorRows(const SeededDatabase& db) {
  FbConnection connection;
  testing::UseTestDatabase(connection, db.DatabasePath());
  FbTransaction transaction(connection);
  FbQuery query(connection, transaction);
  query.SetSql(
      "select cod_barra, ind_app, ind_notificado, ind_item_novo, val_ultimo_preco, dta_alteracao "
      "from tab_monitoramento_preco");
  std::map<std::string, std::string> rows;
  for (query.Open(); !query.Eof(); query.Next()) {
    const LocalDateTime day = query.FieldDate("dta_alteracao");
    rows[query.FieldText("cod_barra") + "/" + query.FieldText("ind_app")] =
        query.FieldText("ind_notificado") + " " + query.FieldText("ind_item_novo") + " " +
        (query.FieldIsNull("val_ultimo_preco") ? "NULL" : ToPlainText(query.FieldMoney("val_ultimo_preco"))) +
        " " + std::to_string(day.year) + "-" + std::to_string(day.month) + "-" + std::to_string(day.day);
  }
  query.Close();
  transaction.Commit();
  return rows;
}

// Two databases seeded alike: one for the program's pass, one for the row-by-row pass.
class EquivalenceStation {
 public:
  EquivalenceStation() {
    for (SeededDatabase* db : {&program_, &reference_}) {
      ExecuteImmediate(*db, "CREATE EXCEPTION E_SEM_TABELA 'item sem tabela de preço'");
      ExecuteImmediate(*db, kSensitiveProcedure);
    }
    program_dm_.ConectaBD(program_.Alias());
    reference_dm_.ConectaBD(reference_.Alias());
  }

  // The same statements on both databases.
  void Execute(const std::vector<std::string>& statements) {
    for (const std::string& sql : statements) {
      program_.Execute(sql);
      reference_.Execute(sql);
    }
  }

  const SeededDatabase& Program() const { return program_; }

  // Runs both passes and expects the same error (or none), the same rows written, the same items newly
  // without a price and the same monitoring table.
  void ExpectSamePass(const std::string& tipo_envio, const std::string& sub_grupos = "") {
    DetectionOutcome program_outcome;
    DetectionOutcome reference_outcome;
    const std::string program_error = ErrorOf([&] {
      program_outcome = PriceDetectionPass(program_dm_, kInputs, program_unpriced_)
                            .Run(ParseSendingKind(tipo_envio), sub_grupos);
    });
    const std::string reference_error = ErrorOf([&] {
      reference_outcome =
          RowByRowPass(reference_dm_, kInputs, reference_unpriced_).Run(tipo_envio, sub_grupos);
    });
    EXPECT_EQ(program_error, reference_error);
    EXPECT_EQ(program_outcome.rows_written, reference_outcome.rows_written);
    EXPECT_EQ(program_outcome.items_examined, reference_outcome.items_examined);
    EXPECT_EQ(Sorted(program_outcome.newly_unpriced), Sorted(reference_outcome.newly_unpriced));
    EXPECT_EQ(MonitorRows(program_), MonitorRows(reference_));
    last_outcome_ = program_outcome;
  }

  const DetectionOutcome& LastOutcome() const { return last_outcome_; }

 private:
  static std::string ErrorOf(const std::function<void()>& pass) {
    try {
      pass();
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  }

  static std::set<std::string> Sorted(const std::vector<std::string>& barcodes) {
    return {barcodes.begin(), barcodes.end()};
  }

  SeededDatabase program_;
  SeededDatabase reference_;
  TDM program_dm_{program_.AliasFile()};
  TDM reference_dm_{reference_.AliasFile()};
  UnpricedItems program_unpriced_;
  UnpricedItems reference_unpriced_;
  DetectionOutcome last_outcome_;
};

// The row without its date.
std::string Head(const std::string& row) { return row.substr(0, row.rfind(' ')); }

// Rows where a pass over one statement per selection could part from looking up every row.
const std::vector<std::string> kTrickyItems = {
    // Fuels whose only active nozzle has the code 0 or -3: the procedure gets NULL, as a look-up binds it.
    "delete from tab_bico where cod_bico = 2",
    "update tab_bico set cod_bico = 0 where cod_bico = 1",
    "delete from tab_bico where cod_bico = 4",
    "update tab_bico set cod_bico = -3 where cod_bico = 3",
    // No price: skipped and reported at the end; a negative price goes through.
    "update tab_item set val_preco_a = null where cod_barra = '7890000000055'",
    "update tab_item set val_preco_a = null where cod_barra = '7890000000123'",
    "update tab_item set val_preco_a = -2.75 where cod_barra = '7890000000079'",
    // The procedure gives no row, or two rows of which the first counts.
    "insert into tab_item (cod_barra, des_item, ind_combustivel, des_subgrupo_item, val_preco_a) "
    "values ('SEMLINHA', 'SEM LINHA', 'N', 'BEBIDAS', 3.5)",
    "insert into tab_item (cod_barra, des_item, ind_combustivel, des_subgrupo_item, val_preco_a, "
    "val_preco_b) "
    "values ('DUASLINHAS', 'DUAS LINHAS', 'N', 'DUAS', 4.25, 9.75)",
    // A subgroup name with a quote.
    "insert into tab_item (cod_barra, des_item, ind_combustivel, des_subgrupo_item, val_preco_a) "
    "values ('ASPAS', 'ASPAS', 'N', 'D''AGUA \"X\"', 1.5)",
};

// Monitoring rows in every state a pass reads.
const std::vector<std::string> kTrickyRows = {
    "update tab_item set val_preco_a = val_preco_a + 0.0001 where cod_barra = '7890000000017'",
    "update tab_item set val_preco_a = val_preco_a + 1 where cod_barra = '7890000000024'",
    "update tab_item set val_preco_a = val_preco_a + 0.25 where cod_barra = '9000003'",
    "update tab_monitoramento_preco set val_ultimo_preco = 0 where cod_barra = '7890000000031'",
    "update tab_monitoramento_preco set val_ultimo_preco = null where cod_barra = '7890000000048'",
    "update tab_monitoramento_preco set ind_notificado = 'S' where cod_barra starting with '78900000001'",
    "delete from tab_monitoramento_preco where cod_barra = '7890000000062'",
    "delete from tab_monitoramento_preco where cod_barra = '9000005'",
    "insert into tab_monitoramento_preco (cod_barra, ind_app, ind_notificado, ind_item_novo, "
    "val_ultimo_preco) values ('7890000000062', 'XY', 'N', 'N', 1.0)",
    "update tab_monitoramento_preco set val_ultimo_preco = 0 where cod_barra = '9000004'",
};

TEST(PriceDetectionEquivalence, SameRowsAndErrorsAsLookingUpEveryRow) {
  EquivalenceStation station;
  station.Execute(kTrickyItems);
  struct Case {
    const char* tipo_envio;
    const char* sub_grupos;
  };
  const Case cases[] = {
      {"Combustivel", ""},
      {"Item", ""},
      {"Combustivel e Item", ""},  // fuels examined with their nozzle, then without one
      {"SubGrupos Selecionados", "BEBIDAS;;DUAS;D'AGUA \"X\""},
      {"SubGrupos Selecionados", "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tipo_envio) + " / " + c.sub_grupos);
    station.Execute({"delete from tab_monitoramento_preco"});
    station.ExpectSamePass(c.tipo_envio, c.sub_grupos);  // every item new
    station.Execute(kTrickyRows);
    station.ExpectSamePass(c.tipo_envio, c.sub_grupos);
    station.ExpectSamePass(c.tipo_envio, c.sub_grupos);  // nothing changed since
    EXPECT_EQ(station.LastOutcome().rows_written, 0u);
    EXPECT_TRUE(station.LastOutcome().newly_unpriced.empty());
  }
  // The fixture shows what it is meant to: prices that hold the inputs, a row of each kind.
  const std::map<std::string, std::string> rows = MonitorRows(station.Program());
  EXPECT_EQ(rows.count("SEMLINHA/AX"), 0u);
  EXPECT_EQ(rows.count("7890000000055/AX"), 0u);
  EXPECT_EQ(Head(rows.at("DUASLINHAS/AX")), "N S 4.7537");  // 4.25 + 0.0007 + 0.003 + 0.5 (no nozzle)
  EXPECT_EQ(Head(rows.at("7890000000079/AX")), "N S -2.2463");
  EXPECT_EQ(Head(rows.at("7890000000017/AX")).substr(0, 4), "N N ");  // changed in the fourth decimal
  EXPECT_EQ(Head(rows.at("7890000000031/AX")).substr(0, 4), "N S ");  // a row without price: new again
  EXPECT_EQ(Head(rows.at("7890000000062/XY")), "N N 1");
}

TEST(PriceDetectionEquivalence, ANozzleCodeAboveZeroReachesTheProcedure) {
  EquivalenceStation station;
  station.Execute(kTrickyItems);
  station.ExpectSamePass("Combustivel");
  const std::map<std::string, std::string> rows = MonitorRows(station.Program());
  // 9000001 and 9000002 have only nozzles 0 and -3: examined without one (+0.5); 9000003 has nozzle 5.
  EXPECT_EQ(Head(rows.at("9000001/AX")), "N S 6.8027");  // 6.299 + 0.0037 + 0.5
  EXPECT_EQ(Head(rows.at("9000002/AX")), "N S 7.0027");  // 6.499 + 0.0037 + 0.5
  EXPECT_EQ(Head(rows.at("9000003/AX")), "N S 6.9527");  // 6.899 + 0.0037 + 0.05
}

// An error of the procedure ends the pass at its row: the rows before it are written, none after.
TEST(PriceDetectionEquivalence, AnErrorEndsThePassAtTheSameRow) {
  EquivalenceStation station;
  station.Execute({"update tab_item set des_item = 'ERRO' where cod_barra = '7890000001502'"});
  for (const char* tipo_envio : {"Item", "Combustivel e Item"}) {
    SCOPED_TRACE(tipo_envio);
    station.Execute({"delete from tab_monitoramento_preco"});
    station.ExpectSamePass(tipo_envio);
    const std::map<std::string, std::string> rows = MonitorRows(station.Program());
    EXPECT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), 312u);
  }
}

}  // namespace
}  // namespace vigilato
