// A fresh station database for a test: a temporary folder holding "station.fdb", a copy of the station
// the seeding library made for these options (support/station_template.h; through the embedded engine
// on Linux, the test run's server under Wine: see support/test_database.h), and an alias file "Cortessa.ini"
// whose alias "ESTACAO" points at it with SYSDBA's login.
//
//   vigilato::testing::SeededDatabase db;               // the default station (12 fuels, 300 items)
//   TDM dm(db.AliasFile());  dm.ConectaBD(db.Alias());
//   db.Execute("update tab_item set val_preco_a = 7.5 where cod_barra = '9000001'");
//   EXPECT_EQ(db.QueryText("select ind_notificado from tab_monitoramento_preco"), "N");
//
// Data() tells exactly which rows were written (see tools/station-db/station_data.h). Execute and
// the Query helpers use their own attachment, one committed transaction per call, so they see and
// make changes as another program at the station would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "station_data.h"
#include "support/temp_folder.h"

namespace vigilato::testing {

class SeededDatabase {
 public:
  static constexpr const char* kAlias = "ESTACAO";

  explicit SeededDatabase(const station_db::DataOptions& options = {});

  const std::filesystem::path& Folder() const { return folder_.Path(); }
  std::filesystem::path DatabasePath() const { return folder_ / "station.fdb"; }
  std::filesystem::path AliasFile() const { return folder_ / "Cortessa.ini"; }
  std::string Alias() const { return kAlias; }
  const std::string& HostName() const { return options_.host_name; }
  const station_db::StationData& Data() const { return data_; }

  // Runs a statement (no rows) and commits it.
  void Execute(std::string_view sql) const;
  // The first column of the first row as text ("" when there is no row or it is NULL).
  std::string QueryText(std::string_view sql) const;
  // The first column of the first row as an integer (0 when there is no row or it is NULL).
  std::int32_t QueryInt(std::string_view sql) const;

 private:
  TempFolder folder_{"vigilato-station"};
  station_db::DataOptions options_;
  station_db::StationData data_;
};

}  // namespace vigilato::testing
