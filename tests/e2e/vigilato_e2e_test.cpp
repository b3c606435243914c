// The real program, started as a station starts it (no options; its settings beside the executable, the
// alias file in the Windows folder, logs under the working folder), on the offscreen platform, against
// a seeded station database and the price-service simulator.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "abastix_simulator.h"
#include "path_text.h"
#include "platform/ini_file.h"
#include "shared_engine_root.h"
#include "support/built_program.h"
#include "support/seeded_database.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::PathText;

fs::path engine_root;  // set by main before any database call

// Polls `done` until it holds or `deadline` passes.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

station_db::DataOptions Station(const std::string& simulator_url) {
  station_db::DataOptions options;
  options.item_count = 16;
  options.fuel_share = 0.25;
  options.other_app_base_address = simulator_url;
  return options;
}

// The program copied into a folder of its own (it reads Vigilato.ini beside itself), run from there.
class RunningProgram {
 public:
  RunningProgram(const testing::SeededDatabase& database, const std::string& tipo_envio) {
    const fs::path program = folder_ / "vigilato";
    fs::copy_file(testing::BuiltProgram("vigilato"), program);
    IniFile settings(folder_ / "Vigilato.ini");
    settings.WriteString("Geral", "Alias", database.Alias());
    settings.WriteString("Geral", "HostClone", database.HostName());
    settings.WriteString("Geral", "TipoEnvio", tipo_envio);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("WINDIR", PathText(database.Folder()));  // Cortessa.ini lies there
    environment.insert("FIREBIRD", PathText(engine_root));
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(PathText(folder_.Path()));
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(PathText(program), {});
  }

  ~RunningProgram() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(10000);
    }
  }

  bool Started() { return process_.waitForStarted(10000); }
  // Asks the program to end, as the system does at log-off or shutdown; true when it ended by itself
  // with exit code 0.
  bool TerminateInOrder() {
    process_.terminate();
    return process_.waitForFinished(60000) && process_.exitStatus() == QProcess::NormalExit &&
           process_.exitCode() == 0;
  }
  bool Running() const { return process_.state() == QProcess::Running; }
  // What the program printed and wrote to its daily logs, for a failure's message.
  std::string Output() {
    std::string text = process_.readAll().toStdString();
    const fs::path logs = folder_ / "LOG";
    if (!fs::exists(logs)) return text + "(no LOG folder)\n";
    for (const fs::directory_entry& file : fs::directory_iterator(logs)) {
      text += "--- " + file.path().filename().string() + "\n" + testing::ReadFileBytes(file.path());
    }
    return text;
  }
  const fs::path& Folder() const { return folder_.Path(); }

 private:
  testing::TempFolder folder_{"vigilato-e2e"};
  QProcess process_;
};

TEST(VigilatoProgram, PublishesAChangedPrice) {
  AbastixSimulator simulator;
  simulator.Start();
  const testing::SeededDatabase database(Station(simulator.BaseUrl()));
  const std::string barcode = database.Data().items.front().cod_barra;

  RunningProgram program(database, "Combustivel e Item");
  ASSERT_TRUE(program.Started());

  // At first every item is new to the monitor and is published with its price.
  ASSERT_TRUE(WaitFor([&] { return simulator.Record().Latest(barcode).has_value(); }, 60s))
      << "nothing arrived; program output:\n"
      << program.Output();
  const double first_price = simulator.Record().Latest(barcode)->product.valor;

  database.Execute("update tab_item set val_preco_a = 7.3456 where cod_barra = '" + barcode + "'");
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::optional<LatestProduct> latest = simulator.Record().Latest(barcode);
        return latest && latest->product.valor == 7.3456;
      },
      60s))
      << "the changed price did not arrive; program output:\n"
      << program.Output();
  EXPECT_NE(first_price, 7.3456);
  // The service took it, so the row is marked as notified.
  EXPECT_TRUE(WaitFor(
      [&] {
        return database.QueryText("select ind_notificado from tab_monitoramento_preco where cod_barra = '" +
                                  barcode + "' and ind_app = 'AX'") == "S";
      },
      30s));
  EXPECT_TRUE(program.Running());
  // The client's daily log is written under the program's working folder.
  EXPECT_TRUE(fs::exists(program.Folder() / "LOG"));

  EXPECT_TRUE(program.TerminateInOrder()) << program.Output();
}

}  // namespace
}  // namespace vigilato

int main(int argc, char** argv) {
  // The shared engine root must be in place before this process opens a database.
  const vigilato::testing::TempFolder root_folder("vigilato-engine");
  vigilato::engine_root = root_folder / "firebird";
  if (!vigilato::testing::MakeSharedEngineRoot(vigilato::engine_root)) {
    std::fprintf(stderr, "no installed Firebird engine (firebird3.0-server-core) under /usr/lib\n");
    return 1;
  }
  qputenv("FIREBIRD", QByteArray::fromStdString(vigilato::engine_root.string()));
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
