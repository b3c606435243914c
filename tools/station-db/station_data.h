// The rows of a seeded station database, made from the seeding options alone (the same options always
// give the same rows), so tests can know what the database holds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/money.h"

namespace vigilato::station_db {

struct DataOptions {
  // -1: the default station, a dozen fuels and 300 shop items. Otherwise the number of items in all.
  int item_count = -1;
  // Share of item_count that are fuels (0 to 1); below 0: a dozen fuels, or every item when fewer.
  double fuel_share = -1;
  std::string host_name = "CAIXA01";
  // Host parameter 20008: the base address of the other application the demo sends to.
  std::string other_app_base_address = "http://127.0.0.1:8380";
  // System parameter 5, the product identifier.
  std::string product = "VAVEZEZIV3";
};

struct ItemRow {
  std::string cod_barra;
  std::string des_item;
  std::string ind_combustivel;         // "S" for a fuel, "N" otherwise
  std::optional<std::string> cod_ncm;  // NULL for some shop items
  std::string des_subgrupo_item;
  Money val_preco_a;
  std::optional<Money> val_preco_b;
  std::optional<Money> val_preco_c;
};

struct TankRow {
  int cod_tanque = 0;
  std::string des_produto;
};

struct NozzleRow {
  int cod_bico = 0;
  std::string cod_barra;
  std::string ind_desativado;  // "N" for an active nozzle
  int cod_tanque = 0;
};

struct ParameterRow {
  int cod_parametro = 0;
  std::string nom_host;  // empty for a system parameter
  std::string val_parametro;
};

struct StationData {
  std::vector<ItemRow> items;  // fuels first, then the shop items
  std::vector<TankRow> tanks;
  std::vector<NozzleRow> nozzles;
  std::vector<ParameterRow> system_parameters;
  std::vector<ParameterRow> host_parameters;
};

// The default station's fuels, in order: each has a tank named after its product and two active
// nozzles, except "GNV" (one nozzle) and "QUEROSENE" (one nozzle, deactivated: a fuel without an
// active nozzle). Shop items come in six subgroups ("BEBIDAS", "CONVENIÊNCIA", "LUBRIFICANTES",
// "FILTROS", "ADITIVOS", "ACESSÓRIOS"), some with accented names; every 17th has no NCM.
StationData MakeStationData(const DataOptions& options);

}  // namespace vigilato::station_db
