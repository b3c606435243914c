/*
 * Runs the desktop program against a station on a database server, for tests that need real
 * publications. The station comes from the command line into one shared object, and the
 * constructor turns a station into a settings file and program options. The row helpers use a
 * connection of their own and commit before they return, so other connections can see their
 * changes. A test starts the program and then waits for the status area to report a publication.
 */
#include "desktop_on_station.h"

#include <functional>

#include "config/alias_file.h"
#include "data/database_module.h"
#include "desktop/win32/config_dialog.h"
#include "desktop/win32/main_window.h"
#include "win32_station.h"

namespace vigilato::win32_shell::test {
namespace {

// Compared exactly with the captions of the status rows; with any difference the wait would find
// no value and run to its timeout.
constexpr const char* kLastPublicationCaption = "Último envio aceito:";

// The settings of a station set up before: its alias and host, every kind of price sent.
DesktopProgramOptions OptionsFor(const std::filesystem::path& folder, const StationOnServer& station) {
  DesktopProgramOptions options;
  options.settings_file = folder / "Vigilato.ini";
  options.alias_file = DefaultAliasFilePath();
  options.edit_params = ConfigDialogEditParams(options.alias_file);
  // Written before the options are returned, so the file is in place when the program is built
  // from them.
  testing::WriteFileBytes(options.settings_file, "[Geral]\r\nAlias=" + station.alias +
                                                     "\r\nHostClone=" + station.host +
                                                     "\r\nTipoEnvio=Combustivel e Item\r\nSubGrupo=\r\n");
  return options;
}

// Runs `write` on a writing transaction of a connection of its own to the station, then commits.
void WriteToStation(const std::string& alias, const std::function<void(FbQuery&)>& write) {
  TDM dm(DefaultAliasFilePath());
  dm.ConectaBD(alias);
  dm.IniciaTransacaoAlteracao();
  write(*dm.NewQueryAlteracao());
  dm.ConfirmaTransacao();
}

StationOnServer& Station() {
  // Built on first use and kept for the whole process, so the arguments read at the start are seen
  // by later callers.
  static StationOnServer station;
  return station;
}

}  // namespace

const StationOnServer& StationUnderTest() { return Station(); }

bool ReadStationArguments(int argc, char** argv) {
  if (argc < 4) return false;
  // Takes the last three arguments, so others may come before them: with argc 6 these are argv[3],
  // argv[4] and argv[5].
  Station() = {argv[argc - 3], argv[argc - 2], argv[argc - 1]};
  return true;
}

void AddStationHosts(const std::string& alias, const std::vector<std::string>& hosts) {
  WriteToStation(alias, [&hosts](FbQuery& insert) {
    // Matching on parameter and host makes a repeated call update the row instead of adding a
    // second one.
    insert.SetSql(
        "update or insert into tab_parametro_host (cod_parametro, nom_host, val_parametro) "
        "values (10017, :nom_host, 'A') matching (cod_parametro, nom_host)");
    for (const std::string& host : hosts) {
      insert.SetText("nom_host", host);
      insert.ExecSQL();
    }
  });
}

void MarkStationUnsent(const std::string& alias) {
  WriteToStation(alias, [](FbQuery& update) {
    // With no where clause, this resets every row of the table.
    update.SetSql("update tab_monitoramento_preco set ind_notificado = 'N'");
    update.ExecSQL();
  });
}

// The folder's path is used while program_ is being built, so folder_ must be declared before
// program_ in the class.
DesktopOnStation::DesktopOnStation(const StationOnServer& station)
    : program_(OptionsFor(folder_.Path(), station)) {}

DesktopOnStation::~DesktopOnStation() { program_.Shutdown(); }

bool DesktopOnStation::Start() { return program_.Start(); }

bool DesktopOnStation::WaitForPublication(std::chrono::milliseconds timeout) {
  TFrmPrincipal* window = program_.FrmPrincipal();
  if (window == nullptr) return false;
  window->Show();
  return ServeUntil(
      [this] {
        const std::string published = StatusValue(kLastPublicationCaption);
        // An empty value or one starting with "nenhum" means nothing is published yet; rfind with
        // position 0 tests only the start of the text.
        return !published.empty() && published.rfind("nenhum", 0) != 0;
      },
      timeout);
}

std::string DesktopOnStation::StatusValue(const std::string& caption) const {
  // Needs an existing main window, which WaitForPublication checks first.
  for (const StatusAreaLine& line : program_.FrmPrincipal()->StatusRows())
    if (line.caption == caption) return line.value;
  return {};
}

}  // namespace vigilato::win32_shell::test
