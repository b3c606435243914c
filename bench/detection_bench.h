// The detection side of the benchmark: the program's pass with no change, its floor, and the pass with a
// new statement per look-up, on one station.
#pragma once

#include "bench_figures.h"
#include "bench_options.h"
#include "bench_station.h"

namespace vigilato::bench {

// Runs a first pass (every item new), then the measured passes. Leaves a monitoring row for every item.
void MeasureDetection(BenchStation& station, const BenchOptions& options, Results& results);

}  // namespace vigilato::bench
