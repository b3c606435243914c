/*
 * Builds a seeded station database for one engine and size and keeps a direct connection to it for
 * the benchmark's own statements. The order in the constructor matters: the folder's permissions
 * are widened, the database is seeded, the alias file that names it is written, and only then does
 * the connection open through that alias. Exec and QueryInt share this connection.
 */
#include "bench_station.h"

#include <chrono>

#include "alias_section_writer.h"
#include "config/settings.h"
#include "data/fb_query.h"
#include "station_seed.h"

namespace vigilato::bench {
namespace {

constexpr double kFuelShare = 0.1;

}  // namespace

const char* EngineName(Engine engine) { return engine == Engine::kServer ? "server" : "embedded"; }

BenchStation::BenchStation(StationPlan plan) : plan_(std::move(plan)) {
  // A server running under its own user must be able to create the file.
  std::filesystem::permissions(plan_.folder, std::filesystem::perms::all, std::filesystem::perm_options::add);
  station_db::SeedOptions seed;
  seed.item_count = plan_.item_count;
  seed.fuel_share = kFuelShare;
  seed.host_name = plan_.host_name;
  seed.other_app_base_address = plan_.other_app_url;
  seed.database = DatabaseName();
  seed.user = "SYSDBA";
  seed.password = plan_.server_password;
  const auto start = std::chrono::steady_clock::now();
  station_db::SeedStationDatabase(seed);
  // Covers the seeding alone, without the alias file and the connection.
  seed_seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  alias_file_ = plan_.folder / "Cortessa.ini";
  WriteAliasSection(alias_file_, {kAlias, "FIREBIRD", DatabaseName(), "SYSDBA",
                                  plan_.engine == Engine::kServer ? plan_.server_password : "masterkey"});
  direct_ = std::make_unique<TDM>(alias_file_);
  direct_->ConectaBD(kAlias);
}

BenchStation::~BenchStation() = default;

std::string BenchStation::DatabaseName() const {
  const std::string file = (plan_.folder / "station.fdb").string();
  if (plan_.engine != Engine::kServer) return file;
  if (plan_.server_port == 3050) return "127.0.0.1:" + file;
  return "127.0.0.1/" + std::to_string(plan_.server_port) + ":" + file;
}

std::filesystem::path BenchStation::WriteSettings(const std::string& tipo_envio) const {
  const std::filesystem::path file = plan_.folder / "Vigilato.ini";
  TSettings settings(file);
  settings.SetValues({kAlias, plan_.host_name, tipo_envio, ""});
  settings.SaveParams();
  return file;
}

void BenchStation::Exec(const std::string& sql) {
  const std::unique_ptr<FbQuery> query = direct_->NewQueryAlteracao();
  query->SetSql(sql);
  // Each call is a transaction of its own; when the statement throws, the confirmation is not
  // reached.
  direct_->IniciaTransacaoAlteracao();
  query->ExecSQL();
  direct_->ConfirmaTransacao();
}

int BenchStation::QueryInt(const std::string& sql) {
  direct_->AtualizaTransacaoPesquisa();
  int value = 0;
  {
    // The inner block destroys the query before the second AtualizaTransacaoPesquisa, so none is
    // open at that point.
    const std::unique_ptr<FbQuery> query = direct_->NewQuery();
    query->SetSql(sql);
    query->Open();
    // Reads the first column of the first row; no row gives 0, just as a stored zero does.
    value = query->Eof() ? 0 : query->FieldInt(query->FieldName(0));
  }
  direct_->AtualizaTransacaoPesquisa();
  return value;
}

}  // namespace vigilato::bench
