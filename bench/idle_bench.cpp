/*
 * Runs the program in the background against the station, waits until its first publication is
 * through, and reads processor times before and after a stretch of sleep. The database tells when
 * the program has settled: the monitoring table must be filled and hold nothing pending. Each kind
 * of program gets its own folder, command and result key, while the waiting and the sampling are
 * shared. The differences in processor time are divided by the elapsed time and reported as a
 * share of one core.
 */
#include "idle_bench.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "background_process.h"
#include "process_cpu.h"

namespace vigilato::bench {
namespace {

constexpr auto kSettlePatience = std::chrono::minutes(10);
constexpr auto kAfterSettling = std::chrono::seconds(2);  // the publishing run that found nothing ends

// With exec the shell turns into the worker instead of staying on as its parent, so the processor
// time read is the worker's own. The samples it writes at its end are not needed and go to
// /dev/null.
std::string WorkerAloneCommand(BenchStation& station, const BenchOptions& options) {
  const std::filesystem::path settings = station.WriteSettings(options.tipo_envio);
  // Has to outlast the settling and the idle stretch together: up to 600 s of patience and 2 s
  // after it leave 2998 s for the stretch.
  const int lifetime = 3600;  // ended from outside long before
  return "exec \"" + options.self + "\" --worker-alone \"" + station.AliasFile().string() + "\" \"" +
         settings.string() + "\" " + std::to_string(lifetime) + " /dev/null";
}

// Every priced item has its monitoring row and nothing is pending.
bool Settled(BenchStation& station) {
  // A null price counts as zero, so items without a price are not waited for.
  const int priced = station.QueryInt("select count(*) from tab_item where coalesce(val_preco_a, 0) <> 0");
  const int recorded = station.QueryInt("select count(*) from tab_monitoramento_preco where ind_app = 'AX'");
  const int pending =
      station.QueryInt("select count(*) from tab_monitoramento_preco where ind_notificado = 'N'");
  // Both conditions are needed: before the program has recorded anything, an empty table has
  // nothing pending either. More rows than priced items are accepted.
  return recorded >= priced && pending == 0;
}

// For example, 1.5 s before and 1.8 s after over 60 s give 0.5 %. A process busy on several cores
// can exceed 100 %. If either reading is missing there is no figure, rather than a zero.
std::optional<double> Percent(std::optional<double> before, std::optional<double> after, double seconds) {
  if (!before || !after) return std::nullopt;
  return (*after - *before) / seconds * 100.0;
}

const char* KeySuffix(IdleProgram which) {
  switch (which) {
    case IdleProgram::kWindowsDesktop:
      return "_windows";
    case IdleProgram::kWindowsService:
      return "_windows_service";
    case IdleProgram::kLinux:
      break;
  }
  return "";
}

std::string ProgramLabel(IdleProgram which, const BenchOptions& options) {
  switch (which) {
    case IdleProgram::kWindowsDesktop:
      return "Windows program under Wine ";
    case IdleProgram::kWindowsService:
      return "Windows service under Wine ";
    case IdleProgram::kLinux:
      break;
  }
  return options.program.empty() ? "worker alone " : "program ";
}

void WaitUntilSettled(BenchStation& station, const BackgroundProcess& program) {
  const auto deadline = std::chrono::steady_clock::now() + kSettlePatience;
  while (!Settled(station)) {
    // A program that has ended will not settle the table, so this fails at once instead of using
    // up the ten minutes.
    if (!program.Running()) throw std::runtime_error(program.EndedEarly());
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the publication never settled");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::this_thread::sleep_for(kAfterSettling);
}

// The command that runs the program in `folder`, laid out there first.
std::string PrepareProgram(IdleProgram which, BenchStation& station, const BenchOptions& options,
                           const std::filesystem::path& folder) {
  switch (which) {
    case IdleProgram::kWindowsDesktop:
      return PrepareWindowsDesktopProgram(station, options, folder);
    case IdleProgram::kWindowsService:
      return PrepareWindowsService(station, options, folder);
    case IdleProgram::kLinux:
      break;
  }
  return options.program.empty() ? WorkerAloneCommand(station, options)
                                 : PrepareDesktopProgram(station, options, folder);
}

}  // namespace

// The order matters: prepare the folder, mark rows pending, start the program, wait, and only then
// sample. The process to measure is looked up after settling, when the service is sure to be
// running.
void MeasureIdle(BenchStation& station, const BenchOptions& options, Results& results, IdleProgram which) {
  const bool windows = which != IdleProgram::kLinux;
  const std::string key = SizeLabel(station.Plan().item_count) + KeySuffix(which);
  // Nothing here leaves the server's figure empty, while the program is still measured.
  const std::optional<int> server = ListeningProcess(station.Plan().server_port);
  const std::filesystem::path folder = station.Plan().folder / ("idle" + std::string(KeySuffix(which)));
  const std::string command = PrepareProgram(which, station, options, folder);
  // A program before it published everything already: without rows to publish, the Windows program's
  // start under Wine would fall inside the quiet stretch. Its own publication marks its start.
  if (windows) station.Exec("update tab_monitoramento_preco set ind_notificado = 'N'");
  const BackgroundProcess program(folder, command);
  WaitUntilSettled(station, program);
  // The service's command only waits on it: the service runs in a process of its own.
  const int measured = which == IdleProgram::kWindowsService ? WindowsServiceProcess(options) : program.Pid();

  // The real elapsed time is the divisor, since a sleep may last longer than asked.
  const auto start = std::chrono::steady_clock::now();
  const std::optional<double> program_before = ProcessCpuSeconds(measured);
  const std::optional<double> server_before = server ? ProcessCpuSeconds(*server) : std::nullopt;
  std::this_thread::sleep_for(std::chrono::seconds(options.idle_seconds));
  const std::optional<double> program_after = ProcessCpuSeconds(measured);
  const std::optional<double> server_after = server ? ProcessCpuSeconds(*server) : std::nullopt;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Checked after the last reading, so that no figure is set for a program that ended during the
  // stretch.
  if (!program.Running()) throw std::runtime_error(program.EndedEarly());
  // The readings are already taken, so a service that fails to stop gives only a notice and the
  // figures are kept.
  if (which == IdleProgram::kWindowsService && !StopWindowsService(options, folder))
    std::cout << "  (the service did not stop in order; see " << (folder / "LOG").string() << ")\n";

  const std::optional<double> server_share = Percent(server_before, server_after, seconds);
  const std::optional<double> program_share = Percent(program_before, program_after, seconds);
  results.Set("idle_server_cpu_" + key, server_share);
  results.Set("idle_program_cpu_" + key, program_share);
  std::cout << "  idle at " << station.Plan().item_count << " items over " << seconds << " s: server "
            << (server_share ? std::to_string(*server_share) : std::string("-")) << " % of a core, "
            << ProgramLabel(which, options)
            << (program_share ? std::to_string(*program_share) : std::string("-")) << " %\n";
}

void MeasureIdleEverywhere(BenchStation& station, const BenchOptions& options, Results& results) {
  MeasureIdle(station, options, results);
  if (options.windows_program.empty()) return;
  MeasureIdle(station, options, results, IdleProgram::kWindowsDesktop);
  // Reached only when a Windows desktop program is given too; a service control alone does not
  // start this measurement.
  if (!options.service_control.empty()) MeasureIdle(station, options, results, IdleProgram::kWindowsService);
}

}  // namespace vigilato::bench
