// A station database for the benchmarks: seeded with N items (a tenth of them fuels) through the
// embedded engine (a file opened in-process) or through the Firebird server on loopback, with an alias
// file pointing at it and a second attachment for setting up rows as another program at the station
// would.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "data/database_module.h"

namespace vigilato::bench {

enum class Engine { kEmbedded, kServer };

const char* EngineName(Engine engine);

struct StationPlan {
  Engine engine = Engine::kEmbedded;
  int item_count = 1000;
  std::filesystem::path folder;  // made by the caller; holds the database and the alias file
  std::string server_password;   // SYSDBA's, for the server
  std::string other_app_url;     // host parameter 20008: where the publishing step sends
  std::string host_name = "CAIXA01";
  int server_port = 3050;  // of the server on 127.0.0.1
};

class BenchStation {
 public:
  static constexpr const char* kAlias = "BENCH";

  explicit BenchStation(StationPlan plan);
  ~BenchStation();
  BenchStation(const BenchStation&) = delete;
  BenchStation& operator=(const BenchStation&) = delete;

  const StationPlan& Plan() const { return plan_; }
  std::string DatabaseName() const;  // the file, or "127.0.0.1:" and the file
  const std::filesystem::path& AliasFile() const { return alias_file_; }
  double SeedSeconds() const { return seed_seconds_; }
  // Writes the settings file (Vigilato.ini in the folder) for this station's alias and host.
  std::filesystem::path WriteSettings(const std::string& tipo_envio) const;

  // The second attachment: a statement committed on its own.
  void Exec(const std::string& sql);
  // The first column of the first row, as an integer, read through a fresh snapshot.
  int QueryInt(const std::string& sql);
  TDM& Direct() { return *direct_; }

 private:
  StationPlan plan_;
  std::filesystem::path alias_file_;
  double seed_seconds_ = 0;
  std::unique_ptr<TDM> direct_;
};

}  // namespace vigilato::bench
