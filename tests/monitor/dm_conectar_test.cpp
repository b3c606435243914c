/*
 * Calls DMConectar directly on a worker that StartWorker never set running, so the outcome of a
 * load can be read from Identity() and NomHostTrabalho() as soon as the call returns. Parameters
 * come from the station's database and the host name from the settings, and a test changes one or
 * both before the call. Values a load does not reach stay as the previous load on the same worker
 * left them, so the order of changes and calls matters.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/database_error.h"
#include "monitor/thread_monitora_preco.h"
#include "support/test_database.h"
#include "worker_station.h"

namespace vigilato {
namespace {

using testing::WorkerStation;

// An empty optional stands for a parameter without a row, which must load like an empty text.
struct ParameterCase {
  const char* name;
  std::optional<std::string> produto;  // system parameter 5
  std::optional<std::string> p1025;
  std::optional<std::string> p2025;
  std::int32_t expected_consumidor;
  std::int32_t expected_forma_pagto;
  std::string expected_tipo_preco;
};

// The seeded station: 1025 "2", 1026 "3", 2025 "1", 2026 "1", host parameter 10017 "A".
TEST(DMConectar, LoadsTheParametersOfTheProduct) {
  WorkerStation station;
  // With the retail product, 2025 "1" and 2026 "1" give 1 and 1, and 10017 gives "A". Any other
  // product takes 1025 "2" and 1026 "3" and leaves the price type empty. Letter case does not
  // matter in the comparison, but a leading blank does. A code that is not wholly a number loads
  // as 0, so "1025A" does not become 1025.
  const ParameterCase cases[] = {
      {"retail product", "VAVEZEZIV3", "2", "1", 1, 1, "A"},
      {"retail product in lower case", "vavezeziv3", "2", "1", 1, 1, "A"},
      {"retail product with a leading blank", " VAVEZEZIV3", "2", "1", 2, 3, ""},
      {"another product", "POSTO", "2", "1", 2, 3, ""},
      {"no product row", std::nullopt, "2", "1", 2, 3, ""},
      {"consumer code with letters", "POSTO", "1025A", "1", 0, 3, ""},
      {"no consumer code row", "POSTO", std::nullopt, "1", 0, 3, ""},
      {"retail consumer code with letters", "VAVEZEZIV3", "2", "x1", 0, 1, "A"},
  };
  for (const ParameterCase& c : cases) {
    SCOPED_TRACE(c.name);
    station.SetSystemParameter(5, c.produto);
    station.SetSystemParameter(1025, c.p1025);
    station.SetSystemParameter(2025, c.p2025);
    // A new worker for each case: the price type outlives a reload, so a shared one would still
    // hold "A" where "" is expected.
    TThreadMonitoraPreco worker(station.Dm(), station.Settings());
    worker.DMConectar();
    EXPECT_TRUE(station.Dm().Connected());
    // The product is kept as stored, with its lower case or leading blank, even though the
    // comparison ignores case.
    EXPECT_EQ(worker.Identity().orv, c.produto.value_or(""));
    EXPECT_EQ(worker.Identity().cod_consumidor_padrao, c.expected_consumidor);
    EXPECT_EQ(worker.Identity().cod_forma_pagto_padrao, c.expected_forma_pagto);
    EXPECT_EQ(worker.Identity().tipo_preco_padrao, c.expected_tipo_preco);
    EXPECT_EQ(worker.Identity().token_integracao, "d3m0-t0k3n-1nt3gr4c40-0001");
    EXPECT_EQ(worker.Identity().codigo_empresa, "1001");
    EXPECT_EQ(worker.NomHostTrabalho(), station.Data().host_name);
  }
}

TEST(DMConectar, AnotherProductKeepsThePriceTypeOfAnEarlierLoad) {
  WorkerStation station;
  station.SetHostParameter(10017, "C");
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.DMConectar();
  ASSERT_EQ(worker.Identity().tipo_preco_padrao, "C");

  // Product and price type change together, so a "C" afterwards shows the parameter was neither
  // read again nor cleared. The consumer code of 2 proves the second load did run.
  station.SetSystemParameter(5, "POSTO");
  station.SetHostParameter(10017, "B");
  worker.DMConectar();
  EXPECT_EQ(worker.Identity().cod_consumidor_padrao, 2);
  EXPECT_EQ(worker.Identity().tipo_preco_padrao, "C");
}

TEST(DMConectar, ResetsTheWorkingHostToTheSettingsHost) {
  WorkerStation station;
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.SetNomHostTrabalho("OUTRO-HOST");
  worker.DMConectar();
  EXPECT_EQ(worker.NomHostTrabalho(), station.Data().host_name);
}

TEST(DMConectar, HostParametersOfAnotherHostReadEmpty) {
  WorkerStation station;
  SettingsValues values = station.Settings().Values();
  // Host parameters are looked up by this name. No row belongs to CAIXA99, so they read as empty
  // texts without an error.
  values.HostClone = "CAIXA99";
  station.Settings().SetValues(values);
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.DMConectar();
  EXPECT_EQ(worker.NomHostTrabalho(), "CAIXA99");
  EXPECT_EQ(worker.Identity().token_integracao, "");
  EXPECT_EQ(worker.Identity().codigo_empresa, "");
  EXPECT_EQ(worker.Identity().tipo_preco_padrao, "");
}

// The values are read one after another; a read that fails leaves those read before it in place, and
// the later ones as an earlier load left them.
TEST(DMConectar, AFailedReadKeepsWhatWasReadBeforeIt) {
  WorkerStation station;
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.DMConectar();
  // The token must be filled here, or the last check could not tell a kept value from one never
  // read.
  ASSERT_EQ(worker.Identity().token_integracao, "d3m0-t0k3n-1nt3gr4c40-0001");

  station.SetSystemParameter(5, "POSTO");
  // A host name no statement can take: the first read of a host parameter fails before the server.
  SettingsValues values = station.Settings().Values();
  values.HostClone = std::string(40000, 'H');
  station.Settings().SetValues(values);
  EXPECT_THROW(worker.DMConectar(), DatabaseError);
  const StationIdentity identity = worker.Identity();
  EXPECT_EQ(identity.nom_host_trabalho, values.HostClone);
  EXPECT_EQ(identity.orv, "POSTO");
  EXPECT_EQ(identity.cod_consumidor_padrao, 2);
  EXPECT_EQ(identity.token_integracao, "d3m0-t0k3n-1nt3gr4c40-0001");
}

TEST(DMConectar, AFailedConnectionPropagates) {
  WorkerStation station;
  // The alias points to a database file that does not exist, so connecting itself fails.
  WriteAliasSection(station.AliasFile(),
                    testing::TestDatabaseAlias("SEMBANCO", station.Folder() / "missing.fdb"));
  station.Settings().SetAliasOrv("SEMBANCO");
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  EXPECT_THROW(worker.DMConectar(), DatabaseError);
  EXPECT_FALSE(station.Dm().Connected());
}

}  // namespace
}  // namespace vigilato
