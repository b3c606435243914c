// The database wrapper against a real station database through the embedded engine.
#include "data/fb_query.h"

#include <gtest/gtest.h>

#include <array>

#include "data/fb_connection.h"
#include "data/fb_transaction.h"
#include "support/seeded_database.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

using testing::SeededDatabase;

// Members are built in the order declared and destroyed in reverse: the transaction ends before
// its connection, and the connection detaches before the database it points at goes. The
// constructor only names the database and the login; attaching is left to the first query that
// needs it.
class FbQueryTest : public ::testing::Test {
 protected:
  FbQueryTest() {
    connection_.SetDatabaseName(db_.DatabasePath().string());
    connection_.SetLogin("SYSDBA", "");
  }

  // Queries made here share the fixture's one connection and one transaction, so a Commit between
  // two of them ends the first one's work and gives the second a new transaction.
  std::unique_ptr<FbQuery> Query(const std::string& sql) {
    auto query = std::make_unique<FbQuery>(connection_, transaction_);
    query->SetSql(sql);
    return query;
  }

  SeededDatabase db_;
  FbConnection connection_;
  FbTransaction transaction_{connection_};
};

TEST_F(FbQueryTest, OpensOnDemandAndSpeaksTheDatabasesDialect) {
  EXPECT_FALSE(connection_.Connected());
  auto query = Query("select count(*) as n from tab_item");
  query->Open();
  EXPECT_TRUE(connection_.Connected());
  EXPECT_TRUE(transaction_.Active());
  EXPECT_EQ(connection_.Dialect(), 1u);
  EXPECT_EQ(query->FieldInt("N"), static_cast<int>(db_.Data().items.size()));
  // Dialect 1: a double-quoted run is a text, as the subgroup filter writes it.
  query->SetSql("select count(*) as n from tab_item where des_subgrupo_item = \"BEBIDAS\"");
  query->Open();
  EXPECT_EQ(query->FieldInt("n"), 50);
}

TEST_F(FbQueryTest, BindsRepeatedAndCaseInsensitiveNamesAndReadsFieldsByAnyCase) {
  // The second branch can never match because of 1 = 0; it is there to make the parameter occur
  // twice, in two spellings. The single SetText, in a third spelling, has to fill both places.
  auto query = Query(
      "select des_item, val_preco_a from tab_item where cod_barra = :cod or (cod_barra = :COD and 1 = 0)");
  query->SetText("Cod", "9000006");
  query->Open();
  ASSERT_FALSE(query->Eof());
  EXPECT_EQ(query->FieldText("DES_ITEM"), "ÓLEO DIESEL S10");  // Windows-1252 in the database, UTF-8 here
  // Money counts ten-thousandths, so 60890 is a price of 6.089.
  EXPECT_EQ(query->FieldMoney("Val_Preco_A"), Money::FromCount(60890));
  query->Next();
  EXPECT_TRUE(query->Eof());
  // An unknown name raises, for a field as for a parameter, so a misspelt name is not mistaken for
  // an empty value.
  EXPECT_THROW(query->FieldText("no_such_field"), DatabaseError);
  EXPECT_THROW(query->SetText("no_such_parameter", "x"), DatabaseError);
}

TEST_F(FbQueryTest, FieldsReadAsNullWhenTheSelectionIsEmpty) {
  auto query = Query("select a.val_parametro from tab_parametro_sistema a where a.cod_parametro = :c");
  query->SetInt("c", 999999);
  query->Open();
  EXPECT_TRUE(query->Eof());
  // With no row to read, a known field gives empty text and does not raise; FieldIsNull is what
  // reports the null.
  EXPECT_EQ(query->FieldText("val_parametro"), "");
  EXPECT_TRUE(query->FieldIsNull("val_parametro"));
}

TEST_F(FbQueryTest, WritesAndReadsBackEveryParameterKind) {
  auto insert = Query(
      "INSERT INTO TAB_MONITORAMENTO_PRECO (COD_BARRA, IND_APP, IND_NOTIFICADO, IND_ITEM_NOVO, "
      "VAL_ULTIMO_PRECO, "
      "DTA_ALTERACAO) VALUES (:COD_BARRA, :IND_APP, :IND_NOTIFICADO, :IND_ITEM_NOVO, :VAL_ULTIMO_PRECO, "
      ":DTA_ALTERACAO);");
  // The accented text is tested in both directions: stored here, then sent again as the search
  // value below, which finds the row only if both are converted alike.
  insert->SetText("COD_BARRA", "AÇÃO-1");
  insert->SetText("IND_APP", "AX");
  insert->SetText("IND_NOTIFICADO", "N");
  insert->SetNull("IND_ITEM_NOVO");
  // This is -1234.5678, so the sign and all four decimals have to survive the round trip.
  insert->SetMoney("VAL_ULTIMO_PRECO", Money::FromCount(-12345678));
  insert->SetDate("DTA_ALTERACAO", LocalDateTime{2026, 12, 11, 15, 30, 45});
  insert->ExecSQL();
  // The last check reads through the seeded database's own access, outside this transaction, and
  // sees the row only once it is committed.
  transaction_.Commit();

  auto read = Query("select * from tab_monitoramento_preco tmp where tmp.cod_barra = :cod_barra");
  read->SetText("cod_barra", "AÇÃO-1");
  read->Open();
  ASSERT_FALSE(read->Eof());
  EXPECT_EQ(read->FieldText("IND_APP"), "AX");
  EXPECT_TRUE(read->FieldIsNull("IND_ITEM_NOVO"));
  EXPECT_EQ(read->FieldMoney("VAL_ULTIMO_PRECO"), Money::FromCount(-12345678));
  const LocalDateTime day = read->FieldDate("DTA_ALTERACAO");  // dialect 1: a timestamp, at midnight
  EXPECT_EQ((std::array{day.year, day.month, day.day, day.hour, day.minute, day.second}),
            (std::array{2026, 12, 11, 0, 0, 0}));
  EXPECT_EQ(db_.QueryText("select cod_barra from tab_monitoramento_preco"), "AÇÃO-1");
}

// One SQL expression and the count of ten-thousandths it must read as: 5.49 gives 54900.
struct MoneyCase {
  const char* expression;  // a dialect-1 double
  std::int64_t expected_count;
};

// GoogleTest finds this by argument lookup and names a case by its expression; otherwise it would
// print the raw bytes of the struct.
void PrintTo(const MoneyCase& c, std::ostream* os) { *os << c.expression; }

class FbQueryMoneyTest : public FbQueryTest, public ::testing::WithParamInterface<MoneyCase> {};

TEST_P(FbQueryMoneyTest, RoundsDoublesToTheNearestTenThousandth) {
  // rdb$database is the system table with exactly one row, so the expression is evaluated once.
  auto query = Query(std::string("select ") + GetParam().expression + " as v from rdb$database");
  query->Open();
  EXPECT_EQ(query->FieldMoney("v").ten_thousandths, GetParam().expected_count) << GetParam().expression;
}

// The close pairs pin the rounding: 2.00004999 is 20000.4999 ten-thousandths and goes down to
// 20000, 2.00005001 is 20000.5001 and goes up to 20001. -1.23456 is -12345.6 and becomes -12346,
// where cutting off would give -12345. A null reads as zero, and an integer is scaled like the
// rest.
INSTANTIATE_TEST_SUITE_P(Cases, FbQueryMoneyTest,
                         ::testing::Values(MoneyCase{"5.49", 54900}, MoneyCase{"0.1 + 0.2", 3000},
                                           MoneyCase{"6.289 * 3", 188670}, MoneyCase{"2.00004999", 20000},
                                           MoneyCase{"2.00005001", 20001}, MoneyCase{"-1.23456", -12346},
                                           MoneyCase{"0.00004", 0},
                                           MoneyCase{"cast(null as double precision)", 0},
                                           MoneyCase{"cast(7 as integer)", 70000}));

TEST_F(FbQueryTest, ReusesThePreparedStatementWhileTheTextStaysTheSame) {
  auto query = Query("select des_item from tab_item where cod_barra = :c");
  query->SetText("c", "9000001");
  query->Open();
  EXPECT_EQ(query->FieldText("des_item"), "GASOLINA COMUM");
  // Counted while the first selection is still open, so the difference includes closing it.
  // Setting the text and the parameter and reading the field add no calls; a fresh prepare would
  // push the count past three.
  const std::uint64_t calls_before = connection_.CallCount();
  query->SetSql("select des_item from tab_item where cod_barra = :c");  // same text: no new prepare
  query->SetText("c", "9000002");
  query->Open();
  EXPECT_EQ(query->FieldText("des_item"), "GASOLINA ADITIVADA");
  EXPECT_EQ(connection_.CallCount() - calls_before, 3u);  // close, open, fetch: no prepare
}

TEST_F(FbQueryTest, ClosingTheConnectionCommitsAndTheQueryReopensItOnDemand) {
  auto update = Query("update tab_item set val_preco_a = :p where cod_barra = '9000001'");
  update->SetMoney("p", Money::FromCount(70000));
  update->ExecSQL();
  // The update is still uncommitted here; the 7 read from outside shows that Close committed it.
  connection_.Close();
  EXPECT_FALSE(transaction_.Active());
  EXPECT_EQ(db_.QueryText("select val_preco_a from tab_item where cod_barra = '9000001'"), "7");

  // The value is set while no attachment exists and must still reach the statement that ExecSQL
  // prepares afterwards.
  update->SetMoney("p", Money::FromCount(71000));
  update->ExecSQL();  // the prepared statement was dropped with the attachment; it is prepared again
  EXPECT_TRUE(connection_.Connected());
  transaction_.Commit();
  EXPECT_EQ(db_.QueryText("select val_preco_a from tab_item where cod_barra = '9000001'"), "7.1");
}

// A query or transaction made on a connection that goes first: the owner took the server objects with
// it, and the query or transaction says so when used again instead of reaching what has gone.
TEST(FbQueryLifetimeTest, AQueryOutlivingItsTransactionAndConnectionRaisesInsteadOfReachingThem) {
  const SeededDatabase db;
  // Held by pointer so that the test can end the connection and the transaction before the query,
  // the reverse of what scope order would do.
  auto connection = std::make_unique<FbConnection>();
  connection->SetDatabaseName(db.DatabasePath().string());
  connection->SetLogin("SYSDBA", "");
  auto transaction = std::make_unique<FbTransaction>(*connection);
  FbQuery query(*connection, *transaction);
  query.SetSql("select cod_barra from tab_item");
  query.Open();
  ASSERT_FALSE(query.Eof());

  transaction.reset();  // commits, closing the query's cursor
  EXPECT_FALSE(query.Active());
  EXPECT_THROW(query.Open(), DatabaseError);
  connection.reset();  // detaches, dropping the query's statement
  EXPECT_THROW(query.ExecSQL(), DatabaseError);
  query.SetSql("select count(*) from tab_item");  // has nothing left to let go of
  // A new text does not revive the query: its connection and transaction are still gone.
  EXPECT_THROW(query.Open(), DatabaseError);
}

TEST(FbQueryLifetimeTest, ATransactionOutlivingItsConnectionRaisesInsteadOfReachingIt) {
  const SeededDatabase db;
  auto connection = std::make_unique<FbConnection>();
  connection->SetDatabaseName(db.DatabasePath().string());
  connection->SetLogin("SYSDBA", "");
  FbTransaction transaction(*connection);
  // No Start call comes first; the update still leaves work in the transaction for the reset below
  // to commit.
  connection->ExecuteImmediate(transaction,
                               "update tab_item set val_preco_a = 7 where cod_barra = '9000001'");

  connection.reset();  // commits the transaction
  EXPECT_FALSE(transaction.Active());
  EXPECT_EQ(db.QueryText("select val_preco_a from tab_item where cod_barra = '9000001'"), "7");
  EXPECT_THROW(transaction.Start(), DatabaseError);
}

TEST_F(FbQueryTest, ReportsTheServersMessage) {
  auto query = Query("select nothing from no_such_table");
  try {
    query->Open();
    FAIL() << "no error";
  } catch (const DatabaseError& error) {
    // The server folds unquoted names to upper case, so the message carries NO_SUCH_TABLE although
    // the query wrote it in lower case.
    EXPECT_NE(std::string(error.what()).find("NO_SUCH_TABLE"), std::string::npos) << error.what();
  }
  FbConnection nowhere;
  nowhere.SetDatabaseName((db_.Folder() / "missing.fdb").string());
  EXPECT_THROW(nowhere.Open(), DatabaseError);
  EXPECT_FALSE(nowhere.Connected());
}

TEST(FbQueryDialect3Test, SpeaksDialect3WithExactNumericsAndPlainDates) {
  // Declared first so that it is removed last, after the connection has let go of the file inside
  // it.
  testing::TempFolder folder;
  FbConnection connection;
  connection.SetDatabaseName((folder / "dialect3.fdb").string());
  connection.SetLogin("SYSDBA", "");
  FbCreateOptions options;
  options.dialect = 3;
  connection.Create(options);
  EXPECT_EQ(connection.Dialect(), 3u);
  FbTransaction transaction(connection);
  // In dialect 3 double quotes mark a name, not a text, and keep its case: this column has to be
  // written "Price" in quotes wherever it is used.
  connection.ExecuteImmediate(transaction,
                              "create table t (\"Price\" numeric(15,4), n numeric(9,2), d date, c char(3))");
  // The new table must be committed before a statement that uses it can be prepared.
  transaction.Commit();

  FbQuery insert(connection, transaction);
  insert.SetSql("insert into t (\"Price\", n, d, c) values (:p, :n, :d, :c)");
  // The count is beyond 32 bits and stands for 1234567.8901, which the text reading below repeats
  // digit for digit.
  insert.SetMoney("p", Money::FromCount(12345678901));  // exact in an INT64 with scale -4
  insert.SetText("n", "-12.345");                       // the server converts text and rounds
  insert.SetDate("d", LocalDateTime{2024, 2, 29, 23, 59, 59});
  insert.SetText("c", "ab");
  insert.ExecSQL();
  transaction.Commit();

  FbQuery read(connection, transaction);
  read.SetSql("select \"Price\" as price, n, d, c from t");
  read.Open();
  ASSERT_FALSE(read.Eof());
  EXPECT_EQ(read.FieldMoney("price"), Money::FromCount(12345678901));
  EXPECT_EQ(read.FieldText("price"), "1234567.8901");
  // The text -12.345 was rounded to the column's two decimals, -12.35, which is -123500
  // ten-thousandths.
  EXPECT_EQ(read.FieldMoney("n"), Money::FromCount(-123500));
  EXPECT_EQ(read.FieldInt("n"), -12);
  const LocalDateTime day = read.FieldDate("d");
  EXPECT_EQ((std::array{day.year, day.month, day.day, day.hour}), (std::array{2024, 2, 29, 0}));
  EXPECT_EQ(read.FieldText("d"), "29/02/2024");
  EXPECT_EQ(read.FieldText("c"), "ab ");  // CHAR keeps its padding, as the server gives it
  read.Close();
  transaction.Commit();
}

}  // namespace
}  // namespace vigilato
