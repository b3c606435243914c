// What watching a quiet station costs: the program runs with its defaults against a station on the
// Firebird server; once its first publication has settled, the processor time of the program and of the
// server over a stretch in which nothing changes.
#pragma once

#include "bench_figures.h"
#include "bench_options.h"
#include "bench_station.h"

namespace vigilato::bench {

enum class IdleProgram {
  kLinux,           // the desktop program when one is given, else the worker alone (this benchmark again)
  kWindowsDesktop,  // vigilato.exe under Wine: keys ending in _windows
  kWindowsService,  // vigilato-service.exe as a service under Wine: keys ending in _windows_service
};

// Sets idle_server_cpu_<size> and idle_program_cpu_<size>, in percent of one core, the program's measured
// on its own process (for the service, the one under the prefix's services.exe).
void MeasureIdle(BenchStation& station, const BenchOptions& options, Results& results,
                 IdleProgram which = IdleProgram::kLinux);

// MeasureIdle, then again for the Windows desktop program and the Windows service when they are given.
void MeasureIdleEverywhere(BenchStation& station, const BenchOptions& options, Results& results);

}  // namespace vigilato::bench
