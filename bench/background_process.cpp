/*
 * Lays out the programs that the benchmark watches from outside, starts them and ends them. The
 * Prepare functions copy a program and its settings into a folder and return a shell command
 * written for that folder; a BackgroundProcess then changes into the folder, runs the command and
 * keeps the process id for as long as it lives. The Windows service differs: the background
 * process there is the control script, so the service's own id is looked up and its stop requested
 * by separate functions. Failures to prepare or start are thrown as runtime_error with the command
 * or variable concerned.
 */
#include "background_process.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "config/settings.h"
#include "platform/process_memory.h"

namespace vigilato::bench {
namespace {

constexpr const char* kServiceName = "VigilatoBench";
constexpr const char* kServiceProgram = "vigilato-service.exe";

// The program, the Firebird client and its messages copied into `folder` with the program's settings
// beside them, the station's alias file in the Windows folder of the prefix VIGILATO_WINEPREFIX names.
void LayOutWindowsProgram(BenchStation& station, const BenchOptions& options,
                          const std::filesystem::path& folder, const char* program) {
  // Checked before anything is copied, so a missing variable leaves no half-filled folder behind.
  const char* prefix = std::getenv("VIGILATO_WINEPREFIX");
  if (!prefix) throw std::runtime_error("VIGILATO_WINEPREFIX names no Wine prefix for the Windows program");
  std::filesystem::create_directories(folder);
  const std::filesystem::path from(options.windows_program);
  for (const char* file : {program, "fbclient.dll", "firebird.msg"}) {
    std::filesystem::copy_file(from / file, folder / file, std::filesystem::copy_options::overwrite_existing);
  }
  // The prefix holds one such file for all stations, so each layout replaces the alias of the
  // station laid out before it.
  std::filesystem::copy_file(station.AliasFile(),
                             std::filesystem::path(prefix) / "drive_c/windows/Cortessa.ini",
                             std::filesystem::copy_options::overwrite_existing);
  TSettings settings(folder / "Vigilato.ini");
  // The same four values as PrepareDesktopProgram writes, so the Linux and the Windows program
  // watch the station with equal settings.
  settings.SetValues({BenchStation::kAlias, station.Plan().host_name, options.tipo_envio, ""});
  settings.SaveParams();
}

// scripts/wine-service with the service's control program and name, then `action`.
std::string WineService(const BenchOptions& options, const std::string& action) {
  // The script is looked for beside wine_run: "scripts/wine-run" leads to "scripts/wine-service".
  const std::filesystem::path script = std::filesystem::path(options.wine_run).parent_path() / "wine-service";
  // `action` is appended unquoted so that it can carry arguments of its own; a caller that passes
  // a path must put the quotes around it.
  return "\"" + script.string() + "\" x64 \"" + options.service_control + "\" " + kServiceName + " " + action;
}

}  // namespace

BackgroundProcess::BackgroundProcess(const std::filesystem::path& folder, const std::string& command)
    : folder_(folder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path pid_file = folder / "pid";
  // The `&` sends the cd and the command to the background together, so the echo still runs in the
  // caller's directory and a relative pid_file stays right. The output file is opened after the cd
  // and so lands in the folder.
  const std::string start = "cd \"" + folder.string() + "\" && (" + command +
                            " >program.out 2>&1 </dev/null) & echo $! > \"" + pid_file.string() + "\"";
  // Status zero says only that the id was written. A command that fails afterwards shows through
  // Running(), with its output in program.out.
  if (std::system(start.c_str()) != 0) throw std::runtime_error("the program did not start: " + start);
  std::ifstream(pid_file) >> pid_;
  // A file that can't be read leaves 0 here. Such an id must not be kept, since `kill 0` in the
  // destructor would signal a whole process group.
  if (pid_ <= 0) throw std::runtime_error("no process id for: " + command);
}

BackgroundProcess::~BackgroundProcess() {
  // The shell sends the default signal, waits a second and then sends -9, so destruction takes at
  // least that second even when the process has already ended.
  const std::string pid = std::to_string(pid_);
  (void)std::system(("kill " + pid + " 2>/dev/null; sleep 1; kill -9 " + pid + " 2>/dev/null").c_str());
}

// A process counts as running as long as its resident memory can be read.
bool BackgroundProcess::Running() const { return ResidentMegabytes(pid_).has_value(); }

std::string BackgroundProcess::EndedEarly() const {
  return "the program ended early; see " + (folder_ / "program.out").string();
}

std::string PrepareDesktopProgram(BenchStation& station, const BenchOptions& options,
                                  const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(options.program, folder / "vigilato",
                             std::filesystem::copy_options::overwrite_existing);
  TSettings settings(folder / "Vigilato.ini");
  settings.SetValues({BenchStation::kAlias, station.Plan().host_name, options.tipo_envio, ""});
  settings.SaveParams();
  // WINDIR names the station's own folder, where BenchStation wrote the alias file, so nothing has
  // to be copied as for Wine. With exec the program replaces its shell instead of running as a
  // child of it.
  return "QT_QPA_PLATFORM=offscreen WINDIR=\"" + station.Plan().folder.string() + "\" exec ./vigilato";
}

std::string PrepareWindowsDesktopProgram(BenchStation& station, const BenchOptions& options,
                                         const std::filesystem::path& folder) {
  LayOutWindowsProgram(station, options, folder, "vigilato.exe");
  return "exec \"" + options.wine_run + "\" x64 ./vigilato.exe";
}

std::string PrepareWindowsService(BenchStation& station, const BenchOptions& options,
                                  const std::filesystem::path& folder) {
  LayOutWindowsProgram(station, options, folder, kServiceProgram);
  // Absolute, because the registration keeps the path beyond this call; StopWindowsService builds
  // the same string to name the same program.
  const std::string program = (std::filesystem::absolute(folder) / kServiceProgram).string();
  const std::string registration = WineService(options, "register \"" + program + "\"");
  // Registration happens here and now, while the returned "run" command starts the service only
  // once a BackgroundProcess executes it.
  if (std::system(registration.c_str()) != 0)
    throw std::runtime_error("the service was not registered: " + registration);
  return "exec " + WineService(options, "run");
}

int WindowsServiceProcess(const BenchOptions& options) {
  const std::filesystem::path script = std::filesystem::path(options.wine_run).parent_path() / "wine-service";
  // The script finds the process by program name, so this call passes neither the control program
  // nor the service name.
  const std::string command = "\"" + script.string() + "\" pid " + kServiceProgram;
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  int process_id = 0;
  // A pipe that did not open, output that is no number and an id of zero or less all end in the
  // same exception.
  if (!pipe || std::fscanf(pipe.get(), "%d", &process_id) != 1 || process_id <= 0)
    throw std::runtime_error("no process of the service found: " + command);
  return process_id;
}

bool StopWindowsService(const BenchOptions& options, const std::filesystem::path& folder) {
  const std::string program = (std::filesystem::absolute(folder) / kServiceProgram).string();
  return std::system(WineService(options, "stop \"" + program + "\"").c_str()) == 0;
}

}  // namespace vigilato::bench
