/*
 * Works out the rows of a demo station by arithmetic on each row's index, without random numbers
 * or a database. MakeStationData splits the item count into fuels and shop items, then AddFuels,
 * AddShopItems and AddParameters append to one StationData in that order, which puts the fuels
 * first. When the name tables run out they are used again with a round number added to the text,
 * while the barcodes go on counting. A nozzle refers to its item by barcode and to its tank by
 * number, so AddFuels makes all three in one pass.
 */
#include "station_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace vigilato::station_db {
namespace {

// Also the length of kFuels: raise it without adding a row and the array is filled up with null
// names, which cannot be made into strings.
constexpr int kDefaultFuelCount = 12;
constexpr int kDefaultShopItemCount = 300;
constexpr int kNoNcmEvery = 17;
// The width of DES_ITEM in the schema's TAB_ITEM.
constexpr std::size_t kDescriptionLength = 60;

struct FuelKind {
  const char* des_item;
  const char* des_produto;  // the tank's product
  const char* cod_ncm;
  std::int64_t price;  // ten-thousandths
  int nozzles;
  bool nozzles_active;
};

// A row's position fixes its barcode and its tank and nozzle numbers, so a row put in the middle
// renumbers those after it. A price of 62990 is 6.299.
constexpr std::array<FuelKind, kDefaultFuelCount> kFuels = {{
    {"GASOLINA COMUM", "GASOLINA COMUM", "27101259", 62990, 2, true},
    {"GASOLINA ADITIVADA", "GASOLINA ADITIVADA", "27101259", 64990, 2, true},
    {"GASOLINA PREMIUM", "GASOLINA PREMIUM", "27101259", 68990, 2, true},
    {"ETANOL HIDRATADO", "ETANOL HIDRATADO", "22071090", 41890, 2, true},
    {"ETANOL ADITIVADO", "ETANOL ADITIVADO", "22071090", 43890, 2, true},
    {"ÓLEO DIESEL S10", "OLEO DIESEL S10", "27101921", 60890, 2, true},
    {"ÓLEO DIESEL S500", "OLEO DIESEL S500", "27101921", 59890, 2, true},
    {"DIESEL S10 ADITIVADO", "OLEO DIESEL S10 ADITIVADO", "27101921", 62890, 2, true},
    {"ÁLCOOL COMBUSTÍVEL", "ALCOOL HIDRATADO", "22071090", 41990, 2, true},
    {"GNV", "GAS NATURAL VEICULAR", "27112100", 47990, 1, true},
    {"ARLA 32 GRANEL", "ARLA 32", "31021010", 34900, 2, true},
    {"QUEROSENE", "QUEROSENE", "27101911", 71900, 1, false},
}};

struct Subgroup {
  const char* name;
  const char* cod_ncm;
  std::array<const char*, 6> products;
  std::array<const char*, 4> variants;
};

// Six products in four variants give 24 names for each subgroup, so 144 shop items pass before a
// name needs a round number.
const std::array<Subgroup, 6> kSubgroups = {{
    {"BEBIDAS",
     "22021000",
     {"REFRIGERANTE COLA", "REFRIGERANTE GUARANÁ", "ÁGUA MINERAL", "ÁGUA COM GÁS", "SUCO DE LARANJA",
      "ENERGÉTICO"},
     {"350ML", "600ML", "1L", "2L"}},
    {"CONVENIÊNCIA",
     "19059090",
     {"PÃO DE QUEIJO", "SALGADINHO", "CHOCOLATE AO LEITE", "BISCOITO RECHEADO", "CAFÉ EXPRESSO",
      "SANDUÍCHE NATURAL"},
     {"PEQUENO", "MÉDIO", "GRANDE", "FAMÍLIA"}},
    {"LUBRIFICANTES",
     "27101932",
     {"ÓLEO MOTOR 5W30", "ÓLEO MOTOR 15W40", "ÓLEO MOTOR 20W50", "FLUIDO DE FREIO", "GRAXA", "ÓLEO 2 TEMPOS"},
     {"500ML", "1L", "3L", "4L"}},
    {"FILTROS",
     "84212300",
     {"FILTRO DE ÓLEO", "FILTRO DE AR", "FILTRO DE COMBUSTÍVEL", "FILTRO DE CABINE", "FILTRO SEPARADOR",
      "ELEMENTO FILTRANTE"},
     {"LEVE", "UTILITÁRIO", "PESADO", "MOTO"}},
    {"ADITIVOS",
     "38119090",
     {"ADITIVO RADIADOR", "ARLA 32 BALDE", "LIMPA BICOS", "ADITIVO COMBUSTÍVEL", "ÁGUA DESMINERALIZADA",
      "DESCARBONIZANTE"},
     {"200ML", "500ML", "1L", "20L"}},
    {"ACESSÓRIOS",
     "85122011",
     {"PALHETA LIMPADOR", "LÂMPADA H4", "ESPONJA", "FLANELA", "AROMATIZANTE", "CARREGADOR VEICULAR"},
     {"PADRÃO", "PREMIUM", "KIT", "ECONÔMICO"}},
}};

// An EAN-13 barcode of the Brazilian prefix with the given serial number and its check digit.
std::string ShopBarcode(int serial) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "789%09d", serial);
  int sum = 0;
  // The digits weigh 1 and 3 in turn from the left. Serial 1 is 789000000001, with the sum 7 + 24
  // + 9 + 3 = 43 and so the check digit 7. The second % 10 below turns a 10 into 0 when the sum is
  // a multiple of ten.
  for (int i = 0; i < 12; ++i) sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
  const int check = (10 - sum % 10) % 10;
  return std::string(digits, 12) + static_cast<char>('0' + check);
}

// Index 0 gives "9000001". These codes stay shorter than the 13 digits of a shop barcode, so the
// two kinds cannot clash in TAB_ITEM's primary key.
std::string FuelBarcode(int index) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "9%06d", index + 1);
  return digits;
}

// Round 0 leaves the name as it is; round 1 makes "GNV" into "GNV 2".
std::string Numbered(std::string text, int round) {
  if (round > 0) text += " " + std::to_string(round + 1);
  if (text.size() > kDescriptionLength) text.resize(kDescriptionLength);
  return text;
}

// Five per cent off, rounded to the cent.
Money Discounted(Money price) {
  // 15000 (1.50) becomes 14250, then 14300 with the half cent added; dividing and multiplying by
  // 100 drops what is below a cent, leaving 1.43.
  return Money::FromCount((price.ten_thousandths * 95 / 100 + 50) / 100 * 100);
}

void AddFuels(StationData& data, int fuel_count) {
  // Counts on across the fuels, because COD_BICO alone is the key of a nozzle; the default station
  // gets 1 to 22.
  int next_nozzle = 1;
  for (int i = 0; i < fuel_count; ++i) {
    const FuelKind& kind = kFuels[static_cast<std::size_t>(i % kDefaultFuelCount)];
    const int round = i / kDefaultFuelCount;
    ItemRow item;
    item.cod_barra = FuelBarcode(i);
    item.des_item = Numbered(kind.des_item, round);
    item.ind_combustivel = "S";
    item.cod_ncm = kind.cod_ncm;
    item.des_subgrupo_item = "COMBUSTÍVEIS";
    // Each round is a cent dearer than the one before: the first fuel costs 6.299, and 6.309 in
    // round 1. Price B is 0.10 lower.
    item.val_preco_a = Money::FromCount(kind.price + round * 100);
    item.val_preco_b = Money::FromCount(kind.price + round * 100 - 1000);
    data.items.push_back(item);
    const int tank = i + 1;
    data.tanks.push_back({tank, Numbered(kind.des_produto, round)});
    for (int n = 0; n < kind.nozzles; ++n) {
      // The column says whether the nozzle is deactivated, hence "N" for an active one.
      data.nozzles.push_back({next_nozzle++, item.cod_barra, kind.nozzles_active ? "N" : "S", tank});
    }
  }
}

void AddShopItems(StationData& data, int shop_count) {
  for (int k = 0; k < shop_count; ++k) {
    // The subgroup changes with every item, the product with every sixth and the variant with
    // every 36th. For k = 37 that is subgroup 1, in_group 6, product 0 and variant 1: "PÃO DE
    // QUEIJO MÉDIO".
    const Subgroup& group = kSubgroups[static_cast<std::size_t>(k) % kSubgroups.size()];
    const int in_group = k / static_cast<int>(kSubgroups.size());
    const int product = in_group % static_cast<int>(group.products.size());
    const int variant =
        (in_group / static_cast<int>(group.products.size())) % static_cast<int>(group.variants.size());
    const int round = in_group / static_cast<int>(group.products.size() * group.variants.size());
    ItemRow item;
    item.cod_barra = ShopBarcode(k + 1);
    item.des_item = Numbered(std::string(group.products[static_cast<std::size_t>(product)]) + " " +
                                 group.variants[static_cast<std::size_t>(variant)],
                             round);
    item.ind_combustivel = "N";
    if ((k + 1) % kNoNcmEvery != 0) item.cod_ncm = group.cod_ncm;
    item.des_subgrupo_item = group.name;
    // Scatters the prices in whole cents, the same way on each run: k = 0 gives 1.50 and k = 1
    // gives 40.69.
    item.val_preco_a = Money::FromCount(15000 + static_cast<std::int64_t>((k * 7919) % 4000) * 100);
    item.val_preco_b = Discounted(item.val_preco_a);
    // The other two items in three keep no price C, which is written as NULL.
    if (k % 3 == 0) item.val_preco_c = item.val_preco_a;
    data.items.push_back(std::move(item));
  }
}

void AddParameters(StationData& data, const DataOptions& options) {
  data.system_parameters = {
      {5, "", options.product}, {1025, "", "2"}, {1026, "", "3"}, {2025, "", "1"}, {2026, "", "1"}};
  const std::string& host = options.host_name;
  data.host_parameters = {
      {10017, host, "A"}, {20005, host, "d3m0-t0k3n-1nt3gr4c40-0001"},   {20006, host, "1001"},
      {20007, host, "P"}, {20008, host, options.other_app_base_address}, {20011, host, "Outros"}};
}

}  // namespace

StationData MakeStationData(const DataOptions& options) {
  int fuel_count = kDefaultFuelCount;
  int shop_count = kDefaultShopItemCount;
  if (options.item_count >= 0) {
    // The negative share is tested before the clamp, which would turn it into 0 and leave no
    // fuels. 1000 items with a share of 0.25 are 250 fuels and 750 shop items; 5 items without a
    // share are all fuels.
    fuel_count =
        options.fuel_share < 0
            ? std::min(kDefaultFuelCount, options.item_count)
            : static_cast<int>(std::lround(options.item_count * std::clamp(options.fuel_share, 0.0, 1.0)));
    shop_count = options.item_count - fuel_count;
  }
  StationData data;
  AddFuels(data, fuel_count);
  AddShopItems(data, shop_count);
  AddParameters(data, options);
  return data;
}

}  // namespace vigilato::station_db
