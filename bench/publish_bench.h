// The publishing side of the benchmark: draining pending rows to the price-service simulator against
// bare POST round trips, the time from a committed price change to its arrival at the simulator with the
// worker running, and the resident memory of the worker alone.
#pragma once

#include "bench_figures.h"
#include "bench_options.h"
#include "bench_station.h"

namespace vigilato {
class AbastixSimulator;
}

namespace vigilato::bench {

// Needs a station whose monitoring table holds a row for every item (after a first pass) and whose host
// parameters send to `simulator`.
// `key` names the figures ("drain" gives drain_s, drain_floor_s, drain_over_floor, ...).
void MeasureDrain(BenchStation& station, AbastixSimulator& simulator, const BenchOptions& options,
                  Results& results, const std::string& key = "drain");
void MeasureChangeToService(BenchStation& station, AbastixSimulator& simulator, const BenchOptions& options,
                            Results& results);
// Starts this program again as the worker alone (RunWorkerAlone) and samples its resident memory while
// prices change; the same for the desktop program when options.program names one.
void MeasureMemory(BenchStation& station, const BenchOptions& options, Results& results);

// The body of the child process: the worker on the station's alias and settings, running for `seconds`,
// its resident memory sampled; the samples are written to `out_file` as JSON. Returns the exit status.
int RunWorkerAlone(const std::string& alias_file, const std::string& settings_file, int seconds,
                   const std::string& out_file);

}  // namespace vigilato::bench
