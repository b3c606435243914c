// Odd texts in the station database and the settings, through the detection pass and the publishing
// step: item descriptions with quotes, control characters and letters Windows-1252 cannot hold reach
// the service as the database holds them; subgroup lists with quotes, semicolons and line breaks
// select exactly the items of the names given. None of them stops a step.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "monitor/thread_monitora_preco.h"
#include "worker_station.h"

namespace vigilato {
namespace {

using testing::WorkerStation;

WorkerStation::Options SubgroupStation() {
  WorkerStation::Options options;
  options.data.item_count = 30;
  options.tipo_envio = kTipoEnvioSubGrupos;
  options.sub_grupos = "TEXTOS";
  return options;
}

struct DescriptionCase {
  std::string description;  // as the station's program writes it (UTF-8 here, Windows-1252 stored)
  std::string at_service;   // what the service receives
};

TEST(ItemTextBadInput, DescriptionsReachTheServiceAsTheDatabaseHoldsThem) {
  const std::string cp1252_letters = "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ¡¿ÀÇÑßàçñÿ";
  const std::vector<DescriptionCase> cases = {
      {"ÓLEO \"PREMIUM\" 'S10'", "ÓLEO \"PREMIUM\" 'S10'"},
      {"BARRA \\ E /BARRA", "BARRA \\ E /BARRA"},
      {"LINHA1\r\nLINHA2\tTAB", "LINHA1\r\nLINHA2\tTAB"},
      {"CTRL\x01\x1F\x7F FIM", "CTRL\x01\x1F\x7F FIM"},
      {cp1252_letters, cp1252_letters},
      {"CAFÉ ☕ 日本 😀 Ω", "CAFÉ ? ?? ? ?"},  // outside Windows-1252: stored as '?'
      {"{\"json\":[1,2]}", "{\"json\":[1,2]}"},
      {"", ""},
      {std::string(60, 'W'), std::string(60, 'W')},  // the column's full width
  };
  WorkerStation station(SubgroupStation());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    station.AddItem("TXT" + std::to_string(i), cases[i].description, Money::FromCount(10000 + int(i)),
                    "TEXTOS");
  }
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.DMConectar();
  ASSERT_NO_THROW(worker.MonitorarPrecos());
  ASSERT_NO_THROW(worker.EnviaAtualizacoes());

  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const auto latest = station.Simulator().Record().Latest("TXT" + std::to_string(i));
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->product.descricaoProduto, cases[i].at_service);
    EXPECT_EQ(station.MonitorRows().at("TXT" + std::to_string(i)).ind_notificado, "S");
  }
}

TEST(ItemTextBadInput, SubgroupListsSelectExactlyTheNamesGiven) {
  WorkerStation station(SubgroupStation());
  station.AddItem("SG-QUOTE", "A", Money::FromCount(10000), "D'AGUA \"FRIA\"");
  station.AddItem("SG-SEMI", "B", Money::FromCount(20000), "LIMPEZA");
  station.AddItem("SG-LINE", "C", Money::FromCount(30000), "PADARIA");
  station.AddItem("SG-FULL", "D", Money::FromCount(40000), std::string(40, 'S'));
  station.AddItem("SG-ACCENT", "E", Money::FromCount(50000), "AÇOUGUE");
  struct Case {
    std::string sub_grupos;
    std::set<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"D'AGUA \"FRIA\"", {"SG-QUOTE"}},
      {"LIMPEZA;PADARIA", {"SG-SEMI", "SG-LINE"}},
      {"LIMPEZA\r\nPADARIA", {"SG-SEMI", "SG-LINE"}},  // typed one name a line in the dialog
      {"LIMPEZA\nPADARIA\rAÇOUGUE", {"SG-SEMI", "SG-LINE", "SG-ACCENT"}},
      {"LIMPEZA;\r\n;D'AGUA \"FRIA\"", {"SG-SEMI", "SG-QUOTE"}},
      {";;;", {}},
      {std::string(40, 'S'), {"SG-FULL"}},
      {std::string(41, 'S') + ";LIMPEZA", {"SG-SEMI"}},  // longer than the column: matches nothing
      {std::string(5000, 'X'), {}},
      {"AÇOUGUE☕", {}},
      {"LIMPEZA' OR '1'='1", {}},
  };
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.DMConectar();
  for (const Case& c : cases) {
    SCOPED_TRACE("SubGrupos \"" + c.sub_grupos.substr(0, 60) + "\"");
    station.ClearMonitorRows();
    station.Settings().SetSubGrupos(c.sub_grupos);
    EXPECT_NO_THROW(worker.MonitorarPrecos());
    std::set<std::string> recorded;
    for (const auto& [cod_barra, row] : station.MonitorRows()) recorded.insert(cod_barra);
    EXPECT_EQ(recorded, c.expected);
  }
}

}  // namespace
}  // namespace vigilato
