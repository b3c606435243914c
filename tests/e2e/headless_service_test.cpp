// vigilato-headless as systemd runs it, the real program against a station database on the Firebird
// server on loopback and the price-service simulator: its notifications (ready, the watchdog's keep-alive,
// reloading with the monotonic clock's time, stopping) on a notification socket of the test's own, the
// reload as ExecReload asks it (SIGHUP, answered once Vigilato.ini has been read again), SIGTERM ending it
// in order; ready and ended within seconds against a server that takes connections and never answers;
// and one worker per station: a second program for the same station says why it does not run and waits,
// and takes the worker once the first has gone, even when it crashed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "abastix_simulator.h"
#include "app/worker_host.h"
#include "data/fb_query.h"
#include "monitor/server_station.h"
#include "path_text.h"
#include "platform/cp1252.h"
#include "platform/ini_file.h"
#include "support/built_program.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::PathText;

bool Eventually(const std::function<bool()>& done, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

long long MillisecondsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
      .count();
}

// The socket systemd would give the service (NOTIFY_SOCKET), bound by the test: every datagram the
// program sends is kept, in order.
class NotifySocket {
 public:
  explicit NotifySocket(fs::path path) : path_(std::move(path)) {
    descriptor_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    bound_ = descriptor_ >= 0 &&
             bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~NotifySocket() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  bool Bound() const { return bound_; }
  const fs::path& Path() const { return path_; }

  // The datagrams received so far.
  const std::vector<std::string>& Received() {
    char buffer[4096];
    ssize_t size = 0;
    while ((size = recv(descriptor_, buffer, sizeof buffer, 0)) > 0) received_.emplace_back(buffer, size);
    return received_;
  }
  // How many datagrams so far hold the line `line`.
  int Count(const std::string& line) {
    int count = 0;
    for (const std::string& message : Received()) {
      if (("\n" + message + "\n").find("\n" + line + "\n") != std::string::npos) ++count;
    }
    return count;
  }
  std::string All() {
    std::string text;
    for (const std::string& message : Received()) text += "[" + message + "] ";
    return text;
  }

 private:
  fs::path path_;
  int descriptor_ = -1;
  bool bound_ = false;
  std::vector<std::string> received_;
};

// The program copied into a folder of its own (it reads Vigilato.ini beside itself), run from there,
// with `windir` as its Windows folder (the alias file's).
class Headless {
 public:
  Headless(const fs::path& windir, const std::string& alias, const std::string& host,
           const std::string& tipo_envio, const QProcessEnvironment& extra = {}) {
    fs::copy_file(testing::BuiltProgram("vigilato-headless"), folder_ / "vigilato-headless");
    WriteSettings(alias, host, tipo_envio);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The guard is the station's, as on a server: the one of its Windows folder.
    environment.remove("VIGILATO_WORKER_GUARD");
    environment.insert("WINDIR", PathText(windir));
    environment.insert(extra);
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(PathText(folder_.Path()));
    process_.start(PathText(folder_ / "vigilato-headless"), {});
  }
  ~Headless() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(10000);
    }
  }

  void WriteSettings(const std::string& alias, const std::string& host, const std::string& tipo_envio) {
    IniFile settings(folder_ / "Vigilato.ini");
    settings.WriteString("Geral", "Alias", alias);
    settings.WriteString("Geral", "HostClone", host);
    settings.WriteString("Geral", "TipoEnvio", tipo_envio);
  }
  bool Started() { return process_.waitForStarted(10000); }
  void Signal(int signal) { ::kill(static_cast<pid_t>(process_.processId()), signal); }
  qint64 Pid() const { return process_.processId(); }
  // Ended by itself within a minute, with that exit code.
  bool EndsWith(int exit_code) {
    return process_.waitForFinished(60000) && process_.exitStatus() == QProcess::NormalExit &&
           process_.exitCode() == exit_code;
  }
  bool Running() const { return process_.state() == QProcess::Running; }
  // What it printed so far (kept, since reading takes it from the process).
  const std::string& Output() {
    output_ += process_.readAllStandardOutput().toStdString();
    return output_;
  }
  const std::string& Errors() {
    errors_ += process_.readAllStandardError().toStdString();
    return errors_;
  }
  bool Printed(const std::string& text) {
    process_.waitForReadyRead(50);
    return Output().find(text) != std::string::npos;
  }
  // The same on stderr (waiting for output takes in what comes on either).
  bool PrintedError(const std::string& text) {
    process_.waitForReadyRead(50);
    return Errors().find(text) != std::string::npos;
  }
  std::string MonitorLog() {
    std::string text;
    if (!fs::exists(folder_ / "LOG")) return text;
    for (const fs::directory_entry& file : fs::directory_iterator(folder_ / "LOG")) {
      if (file.path().filename().string().rfind("_Vigilato", 0) == 0)
        text += Cp1252ToUtf8(testing::ReadFileBytes(file.path()));
    }
    return text;
  }
  std::string Report() {
    return "stdout:\n" + Output() + "stderr:\n" + Errors() + "monitor log:\n" + MonitorLog();
  }

 private:
  testing::TempFolder folder_{"vigilato-headless"};
  QProcess process_;
  std::string output_;
  std::string errors_;
};

// The station's database goes through the Firebird server on loopback, as a Linux server's worker's
// does: the reload reconnects, and the test changes the database beside the program.
TEST(HeadlessService, NotifiesItsManagerReloadsOnSighupAndEndsInOrderOnSigterm) {
  // A dozen fuels and eight shop items, on a server of the station's own: the shared one is other tests'.
  testing::ServerStation station(20, testing::ServerStation::Server::kOwn);
  if (!station.Available()) GTEST_SKIP() << station.Reason();
  std::string fuel;
  std::string shop_item;
  station.Select("select cod_barra, ind_combustivel from tab_item", [&](const FbQuery& row) {
    (row.FieldText("ind_combustivel") == "S" ? fuel : shop_item) = row.FieldText("cod_barra");
  });
  ASSERT_FALSE(fuel.empty());
  ASSERT_FALSE(shop_item.empty());
  AbastixSimulator& simulator = station.Simulator();
  const std::string alias = testing::ServerStation::kAlias;
  const std::string host = station.Settings().HostClone();

  testing::TempFolder sockets("vigilato-notify");
  NotifySocket manager(sockets / "notify");
  ASSERT_TRUE(manager.Bound());
  QProcessEnvironment systemd;
  systemd.insert("NOTIFY_SOCKET", PathText(manager.Path()));
  systemd.insert("WATCHDOG_USEC", "400000");  // a keep-alive every 0.2 s
  Headless program(station.Folder(), alias, host, "Combustivel", systemd);
  ASSERT_TRUE(program.Started());

  ASSERT_TRUE(Eventually([&] { return manager.Count("READY=1") == 1; }, 60s))
      << manager.All() << program.Report();
  ASSERT_TRUE(Eventually([&] { return simulator.Record().Latest(fuel).has_value(); }, 60s))
      << program.Report();
  EXPECT_TRUE(Eventually([&] { return manager.Count("WATCHDOG=1") >= 3; }, 30s)) << manager.All();
  EXPECT_FALSE(simulator.Record().Latest(shop_item).has_value()) << "fuels only, so far";

  // The technician changes the kind of sending and asks for a reload (systemctl reload: SIGHUP).
  program.WriteSettings(alias, host, "Combustivel e Item");
  const auto reload_asked = std::chrono::steady_clock::now();
  QProcess reload;
  reload.start(PathText(testing::BuiltProgram("vigilato-headless")),
               {"--reload", QString::number(program.Pid())});
  ASSERT_TRUE(reload.waitForFinished(60000)) << "the reload never answered";
  std::cout << "reload answered in " << MillisecondsSince(reload_asked) << " ms" << std::endl;
  EXPECT_EQ(reload.exitCode(), 0) << reload.readAllStandardError().toStdString();
  // The answer comes once the reload is done: the manager has heard both of it by then.
  EXPECT_EQ(manager.Count("RELOADING=1"), 1) << manager.All();
  EXPECT_EQ(manager.Count("READY=1"), 2) << manager.All();
  EXPECT_NE(manager.All().find("RELOADING=1\nMONOTONIC_USEC="), std::string::npos) << manager.All();
  EXPECT_TRUE(Eventually([&] { return simulator.Record().Latest(shop_item).has_value(); }, 60s))
      << "the reloaded settings were not used\n"
      << program.Report();
  EXPECT_TRUE(program.Running()) << "SIGHUP is a reload, not an end";
  EXPECT_TRUE(Eventually([&] { return program.Printed("settings reloaded"); }, 10s)) << program.Report();
  EXPECT_NE(program.MonitorLog().find(kSettingsReloadedLogLine), std::string::npos) << program.Report();

  const auto stop_asked = std::chrono::steady_clock::now();
  program.Signal(SIGTERM);
  EXPECT_TRUE(program.EndsWith(0)) << program.Report();
  std::cout << "SIGTERM answered in " << MillisecondsSince(stop_asked) << " ms" << std::endl;
  EXPECT_EQ(manager.Count("STOPPING=1"), 1) << manager.All();
  EXPECT_NE(program.MonitorLog().find("Pedido de término recebido: monitor encerrado"), std::string::npos)
      << program.Report();
}

// No database is needed to hold the guard: the alias names nothing, and the worker keeps trying.
TEST(HeadlessService, OneWorkerPerStationAndACrashedHolderLetsGo) {
  testing::TempFolder station("vigilato-station");
  testing::TempFolder other_station("vigilato-station");
  auto first = std::make_unique<Headless>(station.Path(), "NENHUM", "POSTO", "Combustivel");
  ASSERT_TRUE(first->Started());
  ASSERT_TRUE(Eventually([&] { return first->Printed("worker running"); }, 60s)) << first->Report();

  auto second = std::make_unique<Headless>(station.Path(), "NENHUM", "POSTO", "Combustivel");
  ASSERT_TRUE(second->Started());
  EXPECT_TRUE(Eventually(
      [&] { return second->PrintedError("Outro monitor de preços já está em execução neste computador"); },
      60s))
      << second->Report();
  EXPECT_TRUE(second->Running()) << "the refused program ended: nobody would monitor once the holder goes";
  EXPECT_EQ(second->Output().find("worker running"), std::string::npos) << "the refused program ran a worker";
  EXPECT_TRUE(first->Running()) << "the refused program ended the holder";

  // Another station's files (another Windows folder) have a worker of their own.
  Headless beside(other_station.Path(), "NENHUM", "POSTO", "Combustivel");
  ASSERT_TRUE(beside.Started());
  EXPECT_TRUE(Eventually([&] { return beside.Printed("worker running"); }, 60s)) << beside.Report();

  // The holder crashes: the system lets go of its guard, and the waiting program takes the worker at
  // its next try (every 30 s).
  first->Signal(SIGKILL);
  EXPECT_FALSE(first->EndsWith(0));  // waits until it is gone
  first.reset();
  EXPECT_TRUE(Eventually([&] { return second->Printed("worker running"); }, 90s)) << second->Report();
  second->Signal(SIGTERM);
  EXPECT_TRUE(second->EndsWith(0)) << second->Report();
  beside.Signal(SIGINT);
  EXPECT_TRUE(beside.EndsWith(0)) << beside.Report();
}

// A daemon refused by a lock another process holds keeps running and publishes once the lock is let go:
// holding the station's guard never stops its monitoring for good.
TEST(HeadlessService, ADaemonRefusedByAHeldGuardPublishesOnceItIsLetGo) {
  testing::ServerStation station(4);
  if (!station.Available()) GTEST_SKIP() << station.Reason();
  std::string fuel;
  station.Select("select cod_barra from tab_item where ind_combustivel = 'S'",
                 [&](const FbQuery& row) { fuel = row.FieldText("cod_barra"); });
  ASSERT_FALSE(fuel.empty());
  // The holder names no database: it holds the station's guard and publishes nothing.
  auto holder = std::make_unique<Headless>(station.Folder(), "NENHUM", "POSTO", "Combustivel");
  ASSERT_TRUE(holder->Started());
  ASSERT_TRUE(Eventually([&] { return holder->Printed("worker running"); }, 60s)) << holder->Report();

  Headless daemon(station.Folder(), testing::ServerStation::kAlias, station.Settings().HostClone(),
                  "Combustivel");
  ASSERT_TRUE(daemon.Started());
  ASSERT_TRUE(Eventually(
      [&] { return daemon.PrintedError("Outro monitor de preços já está em execução neste computador"); },
      60s))
      << daemon.Report();
  EXPECT_FALSE(station.Simulator().Record().Latest(fuel).has_value()) << "published while refused";

  holder->Signal(SIGKILL);
  EXPECT_FALSE(holder->EndsWith(0));  // waits until it is gone
  holder.reset();
  EXPECT_TRUE(Eventually([&] { return station.Simulator().Record().Latest(fuel).has_value(); }, 90s))
      << "nothing published after the guard was let go\n"
      << daemon.Report();
  daemon.Signal(SIGTERM);
  EXPECT_TRUE(daemon.EndsWith(0)) << daemon.Report();
}

// A server that takes the connection and never answers (a server PC gone dead under its TCP stack, here
// a server stopped in its tracks) neither holds back READY=1, which systemd waits for only so long before
// it kills and restarts the daemon, nor the end: SIGTERM is answered within seconds, the connection left.
TEST(HeadlessService, ReadyAndEndedWithinSecondsWhileTheServerNeverAnswers) {
  testing::ServerStation station(4, testing::ServerStation::Server::kOwn);
  if (!station.Available()) GTEST_SKIP() << station.Reason();
  testing::TempFolder sockets("vigilato-notify");
  NotifySocket manager(sockets / "notify");
  ASSERT_TRUE(manager.Bound());
  QProcessEnvironment systemd;
  systemd.insert("NOTIFY_SOCKET", PathText(manager.Path()));
  ASSERT_TRUE(station.FreezeServer());
  const auto started = std::chrono::steady_clock::now();
  Headless program(station.Folder(), testing::ServerStation::kAlias, station.Settings().HostClone(),
                   "Combustivel", systemd);
  ASSERT_TRUE(program.Started());
  // The client's connection time-out is minutes; the start-up's connection is the worker's business.
  ASSERT_TRUE(Eventually([&] { return manager.Count("READY=1") == 1; }, 30s))
      << manager.All() << program.Report();
  std::cout << "READY=1 on a silent server after " << MillisecondsSince(started) << " ms" << std::endl;
  EXPECT_TRUE(program.Running());

  // A reload against the frozen server: announced, and not a reason to hold the end.
  program.Signal(SIGHUP);
  ASSERT_TRUE(Eventually([&] { return manager.Count("RELOADING=1") == 1; }, 30s)) << manager.All();
  const auto asked = std::chrono::steady_clock::now();
  program.Signal(SIGTERM);
  EXPECT_TRUE(program.EndsWith(0)) << program.Report();
  std::cout << "SIGTERM during a reload on a silent server answered in " << MillisecondsSince(asked) << " ms"
            << std::endl;
  EXPECT_EQ(manager.Count("STOPPING=1"), 1) << manager.All();
  const std::string log = program.MonitorLog();
  EXPECT_NE(log.find(kWorkerLeftAtEndLogLine), std::string::npos) << program.Report();
  const std::string end_line = "Pedido de término recebido: monitor encerrado";
  const std::size_t at = log.rfind(end_line);
  ASSERT_NE(at, std::string::npos) << program.Report();
  EXPECT_EQ(log.find('\n', at), log.size() - 1) << "logged after the end:\n" << log.substr(at);
  station.ThawServer();
}

}  // namespace
}  // namespace vigilato
