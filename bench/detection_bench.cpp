/*
 * Goes through the same items in three ways on one connected database module and compares their
 * times: the production pass, a single statement that only fetches, and a reference that works row
 * by row. The first pass has to run before the rest, because it fills the monitoring table they
 * read. Row counts are checked between the steps, so a pass that missed items or wrote without
 * cause ends the run before a figure is set. The medians then go into the results under a key made
 * of size and engine.
 */
#include "detection_bench.h"

#include <iostream>
#include <stdexcept>

#include "common/text.h"
#include "config/sending_kind.h"
#include "floor_statement.h"
#include "monitor/unpriced_items.h"
#include "support/row_by_row_pass.h"

namespace vigilato::bench {
namespace {

// The values the worker loads for the look-ups (system parameters 5, 1025/1026 or 2025/2026).
PriceLookupInputs LoadLookupInputs(TDM& dm, const std::string& host) {
  // Parameter 5 decides which pair is read: 2025 and 2026 on a match, 1025 and 1026 for any other
  // value.
  const bool varejo = UpperCaseAscii(dm.ObtemValorParametroSistema(5)) == "VAVEZEZIV3";
  return {ToIntOrZero(dm.ObtemValorParametroSistema(varejo ? 2025 : 1025)),
          ToIntOrZero(dm.ObtemValorParametroSistema(varejo ? 2026 : 1026)), host};
}

}  // namespace

void MeasureDetection(BenchStation& station, const BenchOptions& options, Results& results) {
  const std::string key = SizeLabel(station.Plan().item_count) + "_" + EngineName(station.Plan().engine);
  TDM dm(station.AliasFile());
  dm.ConectaBD(BenchStation::kAlias);
  const PriceLookupInputs inputs = LoadLookupInputs(dm, station.Plan().host_name);
  // The worker's detection step: the pass as MonitorarPrecos runs it on a connected module.
  UnpricedItems unpriced;
  // Each call builds a new pass object, while the connection, the inputs and the unpriced items
  // carry over from call to call.
  const auto pass = [&] {
    PriceDetectionPass(dm, inputs, unpriced).Run(ParseSendingKind(options.tipo_envio), "");
  };

  const double first_pass = TimeSeconds(pass);
  // Counted through the station's second attachment, which sees only what the pass has committed.
  const int rows = station.QueryInt("select count(*) from tab_monitoramento_preco");
  if (rows != station.Plan().item_count) {
    throw std::runtime_error("the first pass recorded " + std::to_string(rows) + " rows for " +
                             std::to_string(station.Plan().item_count) + " items");
  }

  std::vector<double> passes;
  std::vector<double> floors;
  int floor_rows = 0;
  for (int i = 0; i < options.repetitions; ++i) {  // interleaved, so drift hits both alike
    passes.push_back(TimeSeconds(pass));
    floors.push_back(TimeSeconds([&] { floor_rows = RunFloor(dm, inputs, options.tipo_envio); }));
  }
  std::vector<double> references;
  int examined = 0;
  for (int i = 0; i < options.reference_repetitions; ++i) {
    references.push_back(TimeSeconds([&] {
      testing::RowByRowPass reference(dm, inputs, unpriced);
      reference.Run(options.tipo_envio, "");
      examined = reference.Examined();
    }));
  }
  // Every row must still carry the 'S' of its first recording. A lower count means that a repeated
  // pass updated rows, and its time would then include writes.
  if (station.QueryInt("select count(*) from tab_monitoramento_preco where ind_item_novo = 'S'") != rows) {
    throw std::runtime_error("a pass with no change wrote to the monitoring table");
  }
  // With no reference repetitions there is no examined count to compare, so the check is skipped
  // and the reference figures stay empty.
  if (!references.empty() && examined != floor_rows) {
    throw std::runtime_error("the floor fetched " + std::to_string(floor_rows) + " rows, the pass examines " +
                             std::to_string(examined));
  }

  const double pass_median = Median(passes);
  const double floor = Median(floors);
  const std::optional<double> reference =
      references.empty() ? std::nullopt : std::optional<double>(Median(references));
  results.Set("seed_" + key + "_s", station.SeedSeconds());
  results.Set("first_pass_" + key + "_s", first_pass);
  results.Set("pass_" + key + "_s", pass_median);
  results.Set("floor_" + key + "_s", floor);
  results.Set("pass_over_floor_" + key, Ratio(pass_median, floor));
  results.Set("reference_pass_" + key + "_s", reference);
  results.Set("reference_over_floor_" + key, Ratio(reference, floor));
  results.Set("rows_examined_" + key, floor_rows);
  std::cout << "  " << key << ": seed " << station.SeedSeconds() << " s, first pass " << first_pass
            << " s, pass " << pass_median << " s, floor " << floor << " s (" << floor_rows << " rows)";
  if (reference) std::cout << ", new statement per look-up " << *reference << " s";
  std::cout << '\n';
}

}  // namespace vigilato::bench
