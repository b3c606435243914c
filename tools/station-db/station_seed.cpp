/*
 * Creates a Firebird database, runs the schema in it and, when asked, fills it with the rows of
 * MakeStationData. Both public functions go through CreateWithSchema, which commits the tables
 * before any row is written. The Write functions then share a second transaction, committed once
 * after the last of them. Nothing is caught here: an error goes to the caller, and the database
 * may already have been created by then.
 */
#include "station_seed.h"

#include "data/fb_connection.h"
#include "data/fb_query.h"
#include "data/fb_transaction.h"
#include "station_schema.h"

namespace vigilato::station_db {
namespace {

// Leaves the connection open, for the caller to write rows through it or close it.
void CreateWithSchema(FbConnection& connection, const SeedOptions& options) {
  connection.SetDatabaseName(options.database);
  connection.SetLogin(options.user, options.password);
  FbCreateOptions create;
  create.page_size = options.page_size;
  create.forced_writes = options.forced_writes;
  connection.Create(create);
  FbTransaction transaction(connection);
  for (const std::string& statement : SchemaStatements()) connection.ExecuteImmediate(transaction, statement);
  // Firebird makes new tables usable by other statements when the transaction that created them
  // commits, so the inserts have to wait for this.
  transaction.Commit();
}

// Binds NULL explicitly for a missing value: the query is used again for each row, and a parameter
// passed over could keep the previous row's value.
void SetOptionalText(FbQuery& query, std::string_view name, const std::optional<std::string>& value) {
  if (value) {
    query.SetText(name, *value);
  } else {
    query.SetNull(name);
  }
}

void SetOptionalMoney(FbQuery& query, std::string_view name, const std::optional<Money>& value) {
  if (value) {
    query.SetMoney(name, *value);
  } else {
    query.SetNull(name);
  }
}

void WriteItems(FbConnection& connection, FbTransaction& transaction, const StationData& data) {
  FbQuery insert(connection, transaction);
  // The statement is set once and only its parameters change from row to row. Prices D and E are
  // not in the list, so they stay NULL.
  insert.SetSql(
      "INSERT INTO TAB_ITEM (COD_BARRA, DES_ITEM, IND_COMBUSTIVEL, COD_NCM, DES_SUBGRUPO_ITEM, VAL_PRECO_A, "
      "VAL_PRECO_B, VAL_PRECO_C) VALUES (:COD_BARRA, :DES_ITEM, :IND_COMBUSTIVEL, :COD_NCM, "
      ":DES_SUBGRUPO_ITEM, "
      ":VAL_PRECO_A, :VAL_PRECO_B, :VAL_PRECO_C)");
  for (const ItemRow& item : data.items) {
    insert.SetText("COD_BARRA", item.cod_barra);
    insert.SetText("DES_ITEM", item.des_item);
    insert.SetText("IND_COMBUSTIVEL", item.ind_combustivel);
    SetOptionalText(insert, "COD_NCM", item.cod_ncm);
    insert.SetText("DES_SUBGRUPO_ITEM", item.des_subgrupo_item);
    insert.SetMoney("VAL_PRECO_A", item.val_preco_a);
    SetOptionalMoney(insert, "VAL_PRECO_B", item.val_preco_b);
    SetOptionalMoney(insert, "VAL_PRECO_C", item.val_preco_c);
    insert.ExecSQL();
  }
}

void WriteTanksAndNozzles(FbConnection& connection, FbTransaction& transaction, const StationData& data) {
  FbQuery tank(connection, transaction);
  tank.SetSql("INSERT INTO TAB_TANQUE (COD_TANQUE, DES_PRODUTO) VALUES (:COD_TANQUE, :DES_PRODUTO)");
  for (const TankRow& row : data.tanks) {
    tank.SetInt("COD_TANQUE", row.cod_tanque);
    tank.SetText("DES_PRODUTO", row.des_produto);
    tank.ExecSQL();
  }
  FbQuery nozzle(connection, transaction);
  // VAL_ACRESCIMO is left out and stays NULL. SP_OBTEM_PRECO_PADRAO counts that as 0, so a fuel
  // costs the same at its nozzles as in TAB_ITEM.
  nozzle.SetSql(
      "INSERT INTO TAB_BICO (COD_BICO, COD_BARRA, IND_DESATIVADO, COD_TANQUE) "
      "VALUES (:COD_BICO, :COD_BARRA, :IND_DESATIVADO, :COD_TANQUE)");
  for (const NozzleRow& row : data.nozzles) {
    nozzle.SetInt("COD_BICO", row.cod_bico);
    nozzle.SetText("COD_BARRA", row.cod_barra);
    nozzle.SetText("IND_DESATIVADO", row.ind_desativado);
    nozzle.SetInt("COD_TANQUE", row.cod_tanque);
    nozzle.ExecSQL();
  }
}

// A system parameter is keyed by its code alone and its nom_host is not written; a host parameter
// is keyed by code and host, so one code may occur once for each host.
void WriteParameters(FbConnection& connection, FbTransaction& transaction, const StationData& data) {
  FbQuery system(connection, transaction);
  system.SetSql("INSERT INTO TAB_PARAMETRO_SISTEMA (COD_PARAMETRO, VAL_PARAMETRO) VALUES (:COD, :VAL)");
  for (const ParameterRow& row : data.system_parameters) {
    system.SetInt("COD", row.cod_parametro);
    system.SetText("VAL", row.val_parametro);
    system.ExecSQL();
  }
  FbQuery host(connection, transaction);
  host.SetSql(
      "INSERT INTO TAB_PARAMETRO_HOST (COD_PARAMETRO, NOM_HOST, VAL_PARAMETRO) VALUES (:COD, :HOST, :VAL)");
  for (const ParameterRow& row : data.host_parameters) {
    host.SetInt("COD", row.cod_parametro);
    host.SetText("HOST", row.nom_host);
    host.SetText("VAL", row.val_parametro);
    host.ExecSQL();
  }
}

}  // namespace

void CreateStationDatabase(const SeedOptions& options) {
  FbConnection connection;
  CreateWithSchema(connection, options);
  connection.Close();
}

SeedSummary SeedStationDatabase(const SeedOptions& options) {
  // Made before the database, so a failure here leaves no file behind. SeedOptions is a
  // DataOptions, so it can be passed as it is.
  const StationData data = MakeStationData(options);
  FbConnection connection;
  CreateWithSchema(connection, options);
  {
    // The block ends the transaction object's life before the connection is closed.
    FbTransaction transaction(connection);
    WriteItems(connection, transaction, data);
    WriteTanksAndNozzles(connection, transaction, data);
    WriteParameters(connection, transaction, data);
    transaction.Commit();
  }
  connection.Close();
  SeedSummary summary;
  // The conditional yields the counter itself, not a copy, so ++ raises the chosen field. The
  // counts come from the rows in memory; the default station gives 12 fuels, 300 shop items, 12
  // tanks and 22 nozzles.
  for (const ItemRow& item : data.items) (item.ind_combustivel == "S" ? summary.fuels : summary.shop_items)++;
  summary.tanks = static_cast<int>(data.tanks.size());
  summary.nozzles = static_cast<int>(data.nozzles.size());
  return summary;
}

}  // namespace vigilato::station_db
