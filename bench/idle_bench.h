// What watching a quiet station costs: the program runs with its defaults against a station on the
// Firebird server; once its first publication has settled, the processor time of the program and of the
// server over a stretch in which nothing changes.
#pragma once

#include "bench_figures.h"
#include "bench_options.h"
#include "bench_station.h"

namespace vigilato::bench {

// Sets idle_server_cpu_<size> and idle_program_cpu_<size>, in percent of one core. The program is the
// desktop program when one is given, else the worker alone (this benchmark started again).
// With `windows`, the Windows desktop program under Wine instead, its figures' keys ending in _windows.
void MeasureIdle(BenchStation& station, const BenchOptions& options, Results& results, bool windows = false);

// MeasureIdle, then again for the Windows desktop program when one is given.
void MeasureIdleEverywhere(BenchStation& station, const BenchOptions& options, Results& results);

}  // namespace vigilato::bench
