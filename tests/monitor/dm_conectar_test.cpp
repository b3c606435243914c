#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/database_error.h"
#include "monitor/thread_monitora_preco.h"
#include "worker_station.h"

namespace vigilato {
namespace {

using testing::WorkerStation;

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
    TThreadMonitoraPreco worker(station.Dm(), station.Settings());
    worker.DMConectar();
    EXPECT_TRUE(station.Dm().Connected());
    EXPECT_EQ(worker.Orv(), c.produto.value_or(""));
    EXPECT_EQ(worker.CodConsumidorPadrao(), c.expected_consumidor);
    EXPECT_EQ(worker.CodFormaPagtoPadrao(), c.expected_forma_pagto);
    EXPECT_EQ(worker.TipoPrecoPadrao(), c.expected_tipo_preco);
    EXPECT_EQ(worker.TokenIntegracaoAbastix(), "d3m0-t0k3n-1nt3gr4c40-0001");
    EXPECT_EQ(worker.codigoEmpresaAbastix(), "1001");
    EXPECT_EQ(worker.NomHostTrabalho(), station.Data().host_name);
  }
}

TEST(DMConectar, AnotherProductKeepsThePriceTypeOfAnEarlierLoad) {
  WorkerStation station;
  station.SetHostParameter(10017, "C");
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.DMConectar();
  ASSERT_EQ(worker.TipoPrecoPadrao(), "C");

  station.SetSystemParameter(5, "POSTO");
  station.SetHostParameter(10017, "B");
  worker.DMConectar();
  EXPECT_EQ(worker.CodConsumidorPadrao(), 2);
  EXPECT_EQ(worker.TipoPrecoPadrao(), "C");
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
  values.HostClone = "CAIXA99";
  station.Settings().SetValues(values);
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.DMConectar();
  EXPECT_EQ(worker.NomHostTrabalho(), "CAIXA99");
  EXPECT_EQ(worker.TokenIntegracaoAbastix(), "");
  EXPECT_EQ(worker.codigoEmpresaAbastix(), "");
  EXPECT_EQ(worker.TipoPrecoPadrao(), "");
}

TEST(DMConectar, AFailedConnectionPropagates) {
  WorkerStation station;
  WriteAliasSection(station.AliasFile(),
                    {"SEMBANCO", "FIREBIRD", (station.Folder() / "missing.fdb").string(), "SYSDBA", "x"});
  station.Settings().SetAliasOrv("SEMBANCO");
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  EXPECT_THROW(worker.DMConectar(), DatabaseError);
  EXPECT_FALSE(station.Dm().Connected());
}

}  // namespace
}  // namespace vigilato
