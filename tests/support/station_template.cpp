#include "support/station_template.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <stdexcept>
#include <system_error>

#include "data/fb_connection.h"
#include "data/fb_query.h"
#include "data/fb_transaction.h"
#include "station_data.h"
#include "station_schema.h"
#include "support/test_database.h"

namespace vigilato::testing {
namespace {

namespace fs = std::filesystem;

// FNV-1a, 64 bits: the same digest for the same text on every system and build.
class Digest {
 public:
  void Add(std::string_view text) {
    for (const char c : text) Mix(static_cast<unsigned char>(c));
    Mix(0x1f);  // ends each field, so "ab"+"c" and "a"+"bc" differ
  }
  void AddNumber(long long number) { Add(std::to_string(number)); }
  void AddOptional(const std::optional<std::string>& text) { text ? Add(*text) : Mix(0x1e); }
  void AddOptional(const std::optional<Money>& money) {
    money ? AddNumber(money->ten_thousandths) : Mix(0x1e);
  }

  std::string Hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(state_));
    return text;
  }

 private:
  void Mix(unsigned char byte) {
    state_ ^= byte;
    state_ *= 0x100000001b3ULL;
  }
  std::uint64_t state_ = 0xcbf29ce484222325ULL;
};

void AddRows(Digest& digest, const station_db::StationData& data) {
  for (const station_db::ItemRow& item : data.items) {
    digest.Add(item.cod_barra);
    digest.Add(item.des_item);
    digest.Add(item.ind_combustivel);
    digest.AddOptional(item.cod_ncm);
    digest.Add(item.des_subgrupo_item);
    digest.AddNumber(item.val_preco_a.ten_thousandths);
    digest.AddOptional(item.val_preco_b);
    digest.AddOptional(item.val_preco_c);
  }
  for (const station_db::TankRow& tank : data.tanks) {
    digest.AddNumber(tank.cod_tanque);
    digest.Add(tank.des_produto);
  }
  for (const station_db::NozzleRow& nozzle : data.nozzles) {
    digest.AddNumber(nozzle.cod_bico);
    digest.Add(nozzle.cod_barra);
    digest.Add(nozzle.ind_desativado);
    digest.AddNumber(nozzle.cod_tanque);
  }
  for (const auto* parameters : {&data.system_parameters, &data.host_parameters}) {
    for (const station_db::ParameterRow& row : *parameters) {
      digest.AddNumber(row.cod_parametro);
      digest.Add(row.nom_host);
      digest.Add(row.val_parametro);
    }
  }
}

fs::path TemplateFolder() { return fs::temp_directory_path() / "vigilato-station-templates"; }

std::string RandomSuffix() {
  std::random_device random;
  return std::to_string(random()) + std::to_string(random());
}

// Seeds the template under a name of its own and then gives it its real name in one step, so a test
// program beside this one never copies a template still being written.
void MakeTemplate(station_db::SeedOptions seed, const fs::path& file) {
  fs::create_directories(file.parent_path());
  const fs::path making = file.parent_path() / (file.stem().string() + "." + RandomSuffix() + ".making");
  seed.database = TestDatabaseName(making);
  station_db::SeedStationDatabase(seed);
  std::error_code error;
  fs::rename(making, file, error);
  if (error) {
    // Another program named its own template first (some systems do not replace a file by renaming).
    fs::remove(making, error);
    if (!fs::exists(file)) throw std::runtime_error("cannot name the station template " + file.string());
  }
}

// The options a template is made with: the parameters' values that tests vary most (the simulator's
// address, on a port of each test's own, and the product) are written into each copy instead.
station_db::SeedOptions TemplateOptions(station_db::SeedOptions seed) {
  const station_db::DataOptions defaults;
  seed.other_app_base_address = defaults.other_app_base_address;
  seed.product = defaults.product;
  return seed;
}

// Writes the values of `wanted` that differ from `made` (the same parameters, in the same order) with
// `sql`, whose parameters are :VAL, :COD and, for a host's parameter, :HOST.
void UpdateParameters(FbConnection& connection, FbTransaction& transaction, const char* sql,
                      const std::vector<station_db::ParameterRow>& made,
                      const std::vector<station_db::ParameterRow>& wanted) {
  if (made.size() != wanted.size()) throw std::logic_error("a station template with other parameters");
  FbQuery update(connection, transaction);
  update.SetSql(sql);
  for (std::size_t i = 0; i < made.size(); ++i) {
    if (made[i].val_parametro == wanted[i].val_parametro) continue;
    update.SetText("VAL", wanted[i].val_parametro);
    update.SetInt("COD", wanted[i].cod_parametro);
    if (!wanted[i].nom_host.empty()) update.SetText("HOST", wanted[i].nom_host);
    update.ExecSQL();
  }
}

void SetParameterValues(const fs::path& file, const station_db::StationData& made,
                        const station_db::StationData& wanted) {
  FbConnection connection;
  UseTestDatabase(connection, file);
  {
    FbTransaction transaction(connection);
    UpdateParameters(connection, transaction,
                     "UPDATE TAB_PARAMETRO_SISTEMA SET VAL_PARAMETRO = :VAL WHERE COD_PARAMETRO = :COD",
                     made.system_parameters, wanted.system_parameters);
    UpdateParameters(
        connection, transaction,
        "UPDATE TAB_PARAMETRO_HOST SET VAL_PARAMETRO = :VAL WHERE COD_PARAMETRO = :COD AND NOM_HOST = :HOST",
        made.host_parameters, wanted.host_parameters);
    transaction.Commit();
  }
  connection.Close();
}

}  // namespace

std::string StationTemplateKey(const station_db::SeedOptions& seed) {
  Digest digest;
  digest.Add(seed.user);
  digest.AddNumber(seed.page_size);
  digest.AddNumber(seed.forced_writes ? 1 : 0);
  for (const std::string& statement : station_db::SchemaStatements()) digest.Add(statement);
  AddRows(digest, station_db::MakeStationData(seed));
  return digest.Hex();
}

void MakeStationFile(const station_db::SeedOptions& seed, const fs::path& file) {
  const station_db::SeedOptions made = TemplateOptions(seed);
  const fs::path station = TemplateFolder() / ("station-" + StationTemplateKey(made) + ".fdb");
  if (!fs::exists(station)) MakeTemplate(made, station);
  fs::copy_file(station, file);
  const station_db::StationData made_rows = station_db::MakeStationData(made);
  const station_db::StationData wanted_rows = station_db::MakeStationData(seed);
  if (seed.other_app_base_address != made.other_app_base_address || seed.product != made.product) {
    SetParameterValues(file, made_rows, wanted_rows);
  }
}

}  // namespace vigilato::testing
