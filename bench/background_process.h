// A program the benchmark starts in the background and measures from outside: the desktop program as a
// station runs it, or this benchmark again as the worker alone. It is ended when this object goes.
#pragma once

#include <filesystem>
#include <string>

#include "bench_options.h"
#include "bench_station.h"

namespace vigilato::bench {

class BackgroundProcess {
 public:
  // Runs the shell command in `folder`, its output in `folder`/program.out.
  BackgroundProcess(const std::filesystem::path& folder, const std::string& command);
  ~BackgroundProcess();  // ends it: asked first, then killed
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  int Pid() const { return pid_; }
  bool Running() const;
  // The message for a process that ended before its time.
  std::string EndedEarly() const;

 private:
  std::filesystem::path folder_;
  int pid_ = 0;
};

// The desktop program copied into a folder of the station with its settings beside it (the program's
// defaults otherwise), the alias file in the Windows folder, on the offscreen platform.
std::string PrepareDesktopProgram(BenchStation& station, const BenchOptions& options,
                                  const std::filesystem::path& folder);

// The Windows desktop program copied with the Firebird client into a folder of the station with its
// settings beside it, the station's alias file in the Windows folder of the Wine prefix
// VIGILATO_WINEPREFIX names; the command runs it under Wine on the display DISPLAY names.
std::string PrepareWindowsDesktopProgram(BenchStation& station, const BenchOptions& options,
                                         const std::filesystem::path& folder);

// The Windows service (vigilato-service.exe) laid out as the desktop program is, and registered in that
// prefix; the command starts it and waits until it has stopped, keeping Wine's services up meanwhile.
std::string PrepareWindowsService(BenchStation& station, const BenchOptions& options,
                                  const std::filesystem::path& folder);

// The Linux id of the service's own process, which runs under the prefix's services.exe; an exception
// when none runs.
int WindowsServiceProcess(const BenchOptions& options);

// STOP, and the wait until the service has stopped and logged its end; false when it did not.
bool StopWindowsService(const BenchOptions& options, const std::filesystem::path& folder);

}  // namespace vigilato::bench
