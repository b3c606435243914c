// A station for the worker's tests: a temporary folder (the current directory for the test, so the logs
// land there), a seeded database file with its alias file (support/test_database.h), the price-service
// simulator on loopback (host parameter 20008 points at it, 20011 is "Outros"), the settings, the
// worker's database module, and a second attachment to the same file for setting up rows and checking
// them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "abastix_simulator.h"
#include "alias_section_writer.h"
#include "common/money.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "data/fb_query.h"
#include "log/daily_log.h"
#include "platform/cp1252.h"
#include "station_seed.h"
#include "support/published_price.h"
#include "support/station_template.h"
#include "support/temp_folder.h"
#include "support/test_database.h"

namespace vigilato {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to live in the namespace of
// Money and not in vigilato::testing. With it, a failed expectation shows the amount as text.
inline void PrintTo(const Money& value, std::ostream* out) { *out << ToPlainText(value); }
}  // namespace vigilato

namespace vigilato::testing {

// The alias file's section and AliasOrv in the settings both use this name; the two must match for
// a connection to find the database file.
inline constexpr const char* kStationAlias = "VARADE3";

// Notification state and last price of one item for one application, keyed by barcode in
// MonitorRows().
struct MonitorRow {
  std::string ind_notificado;
  std::string ind_item_novo;
  Money valor;
  // Read through FieldIsNull apart from valor, so a test can tell a NULL price from a stored zero.
  bool valor_null = false;
};

// Set-up and checks go through direct_, which leaves dm_ to the worker under test. The worker
// takes references from Dm() and Settings(), so declare the station before the worker and let it
// outlive it.
class WorkerStation {
 public:
  struct Options {
    station_db::DataOptions data;
    std::string tipo_envio = kTipoEnvioCombustivelEItem;
    std::string sub_grupos;
  };

  WorkerStation() : WorkerStation(Options{}) {}

  // The steps depend on each other: the simulator's address goes into the seed, the seed makes the
  // database file, and the alias must point at that file before direct_ connects.
  explicit WorkerStation(Options options)
      : folder_("vigilato-worker"), current_(folder_.Path()), data_(options.data) {
    simulator_.Start();
    station_db::SeedOptions seed;
    // Assigns only the DataOptions base of the seed; the fields SeedOptions adds keep their
    // defaults until set below.
    static_cast<station_db::DataOptions&>(seed) = options.data;
    seed.other_app_base_address = simulator_.BaseUrl();
    seed.password = TestDatabasePassword();
    MakeStationFile(seed, DatabaseFile());
    // Slices the seed back to its base part, so data_ holds the options as they stand after the
    // file was made.
    data_ = static_cast<station_db::DataOptions>(seed);

    alias_file_ = folder_ / "Cortessa.ini";
    WriteAliasSection(alias_file_, TestDatabaseAlias(kStationAlias, DatabaseFile()));
    settings_ = std::make_unique<TSettings>(folder_ / "Vigilato.ini");
    SettingsValues values;
    values.AliasOrv = kStationAlias;
    // The same host name that SetHostParameter filters on, so its updates reach the host the
    // settings name.
    values.HostClone = data_.host_name;
    values.TipoEnvio = options.tipo_envio;
    values.SubGrupos = options.sub_grupos;
    settings_->SetValues(values);
    // Left unconnected here: connecting is part of what the tests exercise, through DMConectar or
    // the worker's own cycle.
    dm_ = std::make_unique<TDM>(alias_file_);
    direct_ = std::make_unique<TDM>(alias_file_);
    direct_->ConectaBD(kStationAlias);
  }

  // Runs before any member is destroyed, so the simulator is stopped while everything else still
  // exists.
  ~WorkerStation() { simulator_.Stop(); }

  TDM& Dm() { return *dm_; }
  TSettings& Settings() { return *settings_; }
  AbastixSimulator& Simulator() { return simulator_; }
  const station_db::DataOptions& Data() const { return data_; }
  const std::filesystem::path& Folder() const { return folder_.Path(); }
  const std::filesystem::path& AliasFile() const { return alias_file_; }
  std::filesystem::path DatabaseFile() const { return folder_ / "station.fdb"; }

  // Runs a statement on the second attachment and commits it.
  void Exec(const std::string& sql, const std::function<void(FbQuery&)>& bind = {}) {
    // Each call is a transaction of its own. Firebird shows a change to other attachments only
    // once it is committed, so the worker sees the statement's effect after ConfirmaTransacao.
    const std::unique_ptr<FbQuery> query = direct_->NewQueryAlteracao();
    query->SetSql(sql);
    // An empty std::function tests false, which lets statements without parameters omit the
    // binder.
    if (bind) bind(*query);
    direct_->IniciaTransacaoAlteracao();
    query->ExecSQL();
    direct_->ConfirmaTransacao();
  }

  // Reads through a fresh snapshot of the second attachment; `row` is called for every row.
  void Select(const std::string& sql, const std::function<void(const FbQuery&)>& row,
              const std::function<void(FbQuery&)>& bind = {}) {
    // A snapshot taken earlier would hide rows the worker's attachment has committed since, and a
    // polling test would keep reading the old state.
    direct_->AtualizaTransacaoPesquisa();
    const std::unique_ptr<FbQuery> query = direct_->NewQuery();
    query->SetSql(sql);
    if (bind) bind(*query);
    // With an empty result `row` is never called, so callers see their container unchanged.
    for (query->Open(); !query->Eof(); query->Next()) row(*query);
    query->Close();
    direct_->AtualizaTransacaoPesquisa();
  }

  // Passing nullopt leaves the parameter without a row, which differs from storing an empty
  // string. Deletion and insertion commit separately, so the parameter is briefly absent in
  // between.
  void SetSystemParameter(int code, const std::optional<std::string>& value) {
    Exec("delete from tab_parametro_sistema where cod_parametro = :cod",
         [&](FbQuery& q) { q.SetInt("cod", code); });
    if (!value) return;
    Exec("insert into tab_parametro_sistema (cod_parametro, val_parametro) values (:cod, :val)",
         [&](FbQuery& q) {
           q.SetInt("cod", code);
           q.SetText("val", *value);
         });
  }

  void SetHostParameter(int code, const std::string& value) {
    // Only changes an existing row of the seeded host; a code that has no row there stays absent.
    Exec("update tab_parametro_host set val_parametro = :val where cod_parametro = :cod and nom_host = :host",
         [&](FbQuery& q) {
           q.SetInt("cod", code);
           q.SetText("val", value);
           q.SetText("host", data_.host_name);
         });
  }

  // The item's standard price (the station's procedure takes its first price column).
  void SetPrice(const std::string& cod_barra, std::optional<Money> price) {
    Exec("update tab_item set val_preco_a = :preco where cod_barra = :cod_barra", [&](FbQuery& q) {
      // nullopt stores NULL while Money{} stores zero, two different kinds of missing price for a
      // test to choose from.
      if (price) {
        q.SetMoney("preco", *price);
      } else {
        q.SetNull("preco");
      }
      q.SetText("cod_barra", cod_barra);
    });
  }

  void AddItem(const std::string& cod_barra, const std::string& des_item, Money price,
               const std::string& subgrupo = "TESTE", const std::string& ind_combustivel = "N") {
    Exec(
        "insert into tab_item (cod_barra, des_item, ind_combustivel, cod_ncm, des_subgrupo_item, "
        "val_preco_a) "
        "values (:cod_barra, :des_item, :ind, '12345678', :subgrupo, :preco)",
        [&](FbQuery& q) {
          q.SetText("cod_barra", cod_barra);
          q.SetText("des_item", des_item);
          q.SetText("ind", ind_combustivel);
          q.SetText("subgrupo", subgrupo);
          q.SetMoney("preco", price);
        });
  }

  // Replaces the row for this barcode and application, and leaves the barcode's rows for other
  // applications alone. InStep() counts a row as sent only when notificado is "S"; "N" puts one in
  // the pending state.
  void PutMonitorRow(const std::string& cod_barra, const std::string& ind_app, const std::string& notificado,
                     std::optional<Money> valor, const std::string& item_novo = "N") {
    Exec("delete from tab_monitoramento_preco where cod_barra = :cod_barra and ind_app = :app",
         [&](FbQuery& q) {
           q.SetText("cod_barra", cod_barra);
           q.SetText("app", ind_app);
         });
    Exec(
        "insert into tab_monitoramento_preco (cod_barra, ind_app, ind_notificado, ind_item_novo, "
        "val_ultimo_preco, dta_alteracao) values (:cod_barra, :app, :notificado, :novo, :valor, "
        "current_timestamp)",
        [&](FbQuery& q) {
          q.SetText("cod_barra", cod_barra);
          q.SetText("app", ind_app);
          q.SetText("notificado", notificado);
          q.SetText("novo", item_novo);
          if (valor) {
            q.SetMoney("valor", *valor);
          } else {
            q.SetNull("valor");
          }
        });
  }

  // Clears the rows of every application, not just the "AX" ones that MonitorRows() reads by
  // default.
  void ClearMonitorRows() { Exec("delete from tab_monitoramento_preco"); }

  std::map<std::string, MonitorRow> MonitorRows(const std::string& ind_app = "AX") {
    std::map<std::string, MonitorRow> rows;
    Select(
        "select cod_barra, ind_notificado, ind_item_novo, val_ultimo_preco from tab_monitoramento_preco "
        "where ind_app = :app",
        [&](const FbQuery& q) {
          // The braces fill MonitorRow in declaration order. Its first two fields are both
          // strings, so swapping them in the struct alone would still compile and mix up the
          // flags.
          rows[q.FieldText("cod_barra")] = {q.FieldText("ind_notificado"), q.FieldText("ind_item_novo"),
                                            q.FieldMoney("val_ultimo_preco"),
                                            q.FieldIsNull("val_ultimo_preco")};
        },
        [&](FbQuery& q) { q.SetText("app", ind_app); });
    return rows;
  }

  // Barcode -> standard price, as the database holds them now.
  std::map<std::string, Money> ItemPrices(const std::string& where = "") {
    std::map<std::string, Money> prices;
    // `where` is appended as it stands and must bring its own keyword, as in "where val_preco_a <>
    // 0"; empty selects every item.
    Select("select cod_barra, val_preco_a from tab_item " + where,
           [&](const FbQuery& q) { prices[q.FieldText("cod_barra")] = q.FieldMoney("val_preco_a"); });
    return prices;
  }

  std::set<std::string> Barcodes(const std::string& where = "") {
    // The set is sorted as text ("10" comes before "9"), so taking begin() picks the same item on
    // every run with the same data.
    std::set<std::string> barcodes;
    for (const auto& [cod_barra, price] : ItemPrices(where)) barcodes.insert(cod_barra);
    return barcodes;
  }

  // The service's latest entry for the item carries this price.
  bool PublishedAt(const std::string& cod_barra, Money price) {
    // The qualification reaches the free function; an unqualified call would find this
    // two-argument member and not compile.
    return testing::PublishedAt(simulator_.Record(), cod_barra, price);
  }

  // Every item's latest price at the service is its current standard price, and nothing is pending.
  bool InStep() {
    // An empty monitor table passes this loop, so the price comparison below is what catches items
    // that were never recorded.
    for (const auto& [cod_barra, row] : MonitorRows()) {
      if (row.ind_notificado != "S") return false;
    }
    // No filter here: items with a zero or NULL price are compared as well.
    for (const auto& [cod_barra, price] : ItemPrices()) {
      if (!PublishedAt(cod_barra, price)) return false;
    }
    return true;
  }

  // The lines of today's monitor log, without their time.
  std::vector<std::string> MonitorLogLines() const {
    const std::string bytes =
        ReadFileBytes(folder_ / DailyLogPath(kMonitorLogStem, std::chrono::system_clock::now()));
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each pass moves past one CRLF. "08:15:00 a\r\n08:15:01 b\r\n" has 24 bytes, so start goes 0,
    // 12, 24 and gives two lines, with no empty one after the last break.
    while (start < bytes.size()) {
      std::size_t end = bytes.find("\r\n", start);
      // A last line without a break runs to the end of the file; start then passes the size and
      // the loop ends.
      if (end == std::string::npos) end = bytes.size();
      const std::string line = bytes.substr(start, end - start);
      // Converted to UTF-8 so tests can compare with their own literals. A line of nine bytes or
      // fewer is kept whole.
      lines.push_back(Cp1252ToUtf8(line.size() > 9 ? line.substr(9) : line));  // after "hh:nn:ss "
      start = end + 2;
    }
    return lines;
  }

 private:
  // Members are destroyed in reverse order: both database modules go before the simulator, and the
  // folder goes last, after the current directory's guard.
  TempFolder folder_;
  ScopedCurrentDirectory current_;
  station_db::DataOptions data_;
  AbastixSimulator simulator_;
  std::filesystem::path alias_file_;
  std::unique_ptr<TSettings> settings_;
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<TDM> direct_;
};

// Polls `condition` until it holds or `patience` has passed; the result says which.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds patience = std::chrono::seconds(60)) {
  // The steady clock keeps the deadline unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The condition is tested before the deadline, so it runs at least once and a true one returns
  // without sleeping. It runs on the caller's thread; state shared with the worker needs its own
  // lock, as Trace has.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace vigilato::testing
