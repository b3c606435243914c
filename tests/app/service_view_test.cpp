// The desktop program as the Windows service's view: which state it shows for what the service control
// manager says and what the status file holds (missing, of an earlier run, stale, cut short), what the
// buttons do, and the service's messages shown once. The manager is a stand-in of the tests' own (there is
// none on Linux); the status file is a real one, written as the service writes it.
#include "app/service_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/desktop_role.h"
#include "app/main_window_refresh.h"
#include "app/service_settings_command.h"
#include "platform/atomic_file.h"
#include "support/recording_notifier.h"
#include "support/stand_in_service_manager.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

using namespace std::chrono_literals;
using Time = WorkerStatusSnapshot::Time;

const Time kNow = Time(std::chrono::milliseconds(1765670000000));

using testing::StandInManager;
using Strings = std::vector<std::string>;

constexpr std::chrono::seconds kManagerAnswers{10};

// A refresh whose manager's answer is in: the view asks on its own thread, so the answer to the state the
// test has just set shows at the refresh after the one that asked.
void RefreshAnswered(ServiceView& view, Time now, std::chrono::steady_clock::time_point steady_now) {
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(view.WaitForManager(kManagerAnswers));
    view.Refresh(now, steady_now);
  }
  ASSERT_TRUE(view.WaitForManager(kManagerAnswers));
}

ServiceQuery Query(ServiceRunState state, unsigned long process_id = 77) {
  ServiceQuery query;
  query.state = state;
  query.process_id = process_id;
  query.automatic_start = true;
  query.system_uptime = 2h;
  return query;
}

ServiceStatus StatusOf(unsigned long process_id, Time written) {
  ServiceStatus status;
  status.process_id = process_id;
  status.written = written;
  status.worker_state = WorkerControl::State::Running;
  status.snapshot.connected = true;
  status.snapshot.items_examined = 12;
  status.snapshot.last_pass = written - 5s;
  return status;
}

TEST(ServiceView, StateForWhatTheManagerSaysAndTheFileHolds) {
  ServiceQuery stopped_automatic = Query(ServiceRunState::kStopped, 0);
  stopped_automatic.system_uptime = 1h;
  ServiceQuery failed_at_boot = stopped_automatic;
  failed_at_boot.exit_code = 3;
  ServiceQuery on_demand = stopped_automatic;
  on_demand.automatic_start = false;
  const std::optional<ServiceStatus> fresh = StatusOf(77, kNow - 2s);
  const std::optional<ServiceStatus> earlier_run = StatusOf(55, kNow - 2s);
  const std::optional<ServiceStatus> stale = StatusOf(77, kNow - 45s);
  const std::optional<ServiceStatus> before_boot = StatusOf(55, kNow - 2h);
  const struct {
    const char* what;
    ServiceQuery query;
    std::optional<ServiceStatus> status;
    ServiceViewState expected;
    bool rewritten_lately = true;
  } cases[] = {
      {"not installed", Query(ServiceRunState::kNotInstalled), std::nullopt, ServiceViewState::kNotInstalled},
      {"no right to read it", Query(ServiceRunState::kUnreachable), fresh, ServiceViewState::kUnreachable},
      {"manager not reachable", Query(ServiceRunState::kUnknown), fresh, ServiceViewState::kUnreachable},
      {"start pending", Query(ServiceRunState::kStartPending), std::nullopt, ServiceViewState::kStarting},
      {"running, no file yet", Query(ServiceRunState::kRunning), std::nullopt, ServiceViewState::kStarting},
      {"running, an earlier run's file", Query(ServiceRunState::kRunning), earlier_run,
       ServiceViewState::kStarting},
      {"running, its own file", Query(ServiceRunState::kRunning), fresh, ServiceViewState::kRunning},
      {"running, its file not rewritten lately", Query(ServiceRunState::kRunning), stale,
       ServiceViewState::kNotResponding, false},
      {"pause pending", Query(ServiceRunState::kPausePending), fresh, ServiceViewState::kPausing},
      {"paused", Query(ServiceRunState::kPaused), fresh, ServiceViewState::kPaused},
      {"paused, its file not rewritten lately", Query(ServiceRunState::kPaused), stale,
       ServiceViewState::kNotResponding, false},
      {"continue pending", Query(ServiceRunState::kContinuePending), fresh, ServiceViewState::kContinuing},
      {"stop pending", Query(ServiceRunState::kStopPending), fresh, ServiceViewState::kStopping},
      {"stopped, automatic, no run yet", stopped_automatic, std::nullopt, ServiceViewState::kStarting},
      {"stopped, automatic, last run before boot", stopped_automatic, before_boot,
       ServiceViewState::kStarting},
      {"stopped, automatic, ran since boot", stopped_automatic, fresh, ServiceViewState::kStopped},
      {"stopped with an error", failed_at_boot, std::nullopt, ServiceViewState::kStopped},
      {"stopped, started by hand only", on_demand, std::nullopt, ServiceViewState::kStopped},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecideServiceViewState(c.query, c.status, kNow, c.rewritten_lately), c.expected) << c.what;
  }
}

TEST(ServiceView, ButtonsAndStateShownForEachState) {
  const struct {
    ServiceViewState state;
    const char* caption;
    bool start_stop_enabled;
    WorkerControl::State worker;
  } cases[] = {
      {ServiceViewState::kRunning, MainWindowText::kParar, true, WorkerControl::State::Running},
      {ServiceViewState::kNotResponding, MainWindowText::kParar, true, WorkerControl::State::Paused},
      {ServiceViewState::kPaused, MainWindowText::kIniciar, true, WorkerControl::State::Paused},
      {ServiceViewState::kStopped, MainWindowText::kIniciar, true, WorkerControl::State::Paused},
      {ServiceViewState::kStarting, MainWindowText::kIniciar, false, WorkerControl::State::Pausing},
      {ServiceViewState::kPausing, MainWindowText::kIniciar, false, WorkerControl::State::Pausing},
      {ServiceViewState::kContinuing, MainWindowText::kIniciar, false, WorkerControl::State::Pausing},
      {ServiceViewState::kStopping, MainWindowText::kIniciar, false, WorkerControl::State::Pausing},
      {ServiceViewState::kNotInstalled, MainWindowText::kIniciar, false, WorkerControl::State::Paused},
      {ServiceViewState::kUnreachable, MainWindowText::kIniciar, false, WorkerControl::State::Paused},
  };
  for (const auto& c : cases) {
    MainWindowContent content;
    DescribeServiceButtons(c.state, content);
    EXPECT_EQ(content.start_stop_caption, c.caption) << static_cast<int>(c.state);
    EXPECT_EQ(content.start_stop_enabled, c.start_stop_enabled) << static_cast<int>(c.state);
    // The settings are the desktop's file: saved in every state, the service told when it runs.
    EXPECT_TRUE(content.config_enabled);
    EXPECT_EQ(WorkerStateShown(c.state), c.worker) << static_cast<int>(c.state);
  }
}

TEST(ServiceView, TheWindowOpensAtStartOnlyWhereTheServiceNeedsTheUser) {
  EXPECT_FALSE(ShowWindowAtStart(ServiceViewState::kStarting)) << "starting is no error";
  EXPECT_FALSE(ShowWindowAtStart(ServiceViewState::kRunning));
  EXPECT_FALSE(ShowWindowAtStart(ServiceViewState::kPaused));
  EXPECT_TRUE(ShowWindowAtStart(ServiceViewState::kStopped));
  EXPECT_TRUE(ShowWindowAtStart(ServiceViewState::kNotResponding));
  EXPECT_TRUE(ShowWindowAtStart(ServiceViewState::kUnreachable));
}

TEST(DesktopRole, TheDesktopViewsAServiceThatExistsAndIsNotDisabled) {
  ServiceQuery disabled = Query(ServiceRunState::kStopped);
  disabled.disabled = true;
  EXPECT_EQ(DecideDesktopRole(Query(ServiceRunState::kNotInstalled)), DesktopRole::kRunWorker);
  EXPECT_EQ(DecideDesktopRole(Query(ServiceRunState::kUnknown)), DesktopRole::kRunWorker);
  EXPECT_EQ(DecideDesktopRole(disabled), DesktopRole::kRunWorker);
  for (const ServiceRunState state :
       {ServiceRunState::kStopped, ServiceRunState::kStartPending, ServiceRunState::kRunning,
        ServiceRunState::kPaused, ServiceRunState::kUnreachable}) {
    EXPECT_EQ(DecideDesktopRole(Query(state)), DesktopRole::kViewService) << static_cast<int>(state);
  }
  // Where no Windows service can be (Linux), the desktop runs the worker as it always has.
#ifndef _WIN32
  EXPECT_EQ(DesktopRoleHere(ServiceControl()), DesktopRole::kRunWorker);
#endif
}

class ServiceViewOverFile : public ::testing::Test {
 protected:
  void Write(const ServiceStatus& status) {
    ASSERT_EQ(ReplaceFileAtomically(file_, SerializeServiceStatus(status)), "");
  }
  // The steady clock moves as the wall clock does, unless a test says otherwise.
  void Refresh(Time now = kNow) { RefreshAnswered(view_, now, kSteady + (now - kNow)); }
  void RefreshAt(Time now, std::chrono::steady_clock::time_point steady_now) {
    RefreshAnswered(view_, now, steady_now);
  }

  static constexpr std::chrono::steady_clock::time_point kSteady{std::chrono::hours(1000)};

  testing::TempFolder folder_;
  std::filesystem::path file_ = ServiceStatusFile(folder_.Path());
  StandInManager manager_;
  ServiceView view_{manager_, file_, kNow - 1min};
};

TEST_F(ServiceViewOverFile, TheRunningServicesStatusFillsTheWindow) {
  manager_.Set(Query(ServiceRunState::kRunning));
  ServiceStatus status = StatusOf(77, kNow - 1s);
  status.snapshot.consecutive_failed_cycles = 2;
  Write(status);
  Refresh();
  ASSERT_EQ(view_.State(), ServiceViewState::kRunning);
  EXPECT_TRUE(view_.Connected());
  const WorkerStatusSnapshot snapshot = view_.Snapshot();
  EXPECT_EQ(snapshot.items_examined, 12u);
  EXPECT_EQ(snapshot.service_state.rfind("Serviço: Falhando (2 ciclos seguidos)", 0), 0u)
      << snapshot.service_state;

  SettingsValues values;
  values.AliasOrv = "POSTO";
  values.HostClone = "CAIXA1";
  const MainWindowRefresh refresh = RefreshServiceWindow(view_, values, folder_.Path());
  EXPECT_EQ(refresh.window.status_text, MainWindowText::kConectado);
  EXPECT_EQ(refresh.window.start_stop_caption, MainWindowText::kParar);
  ASSERT_FALSE(refresh.status_area.lines.empty());
  EXPECT_EQ(refresh.status_area.lines[0].caption, "Monitoramento:");
  EXPECT_EQ(refresh.status_area.lines[0].value, snapshot.service_state);
}

// Started before the service (a delayed start at boot): "starting", with nothing of an earlier run's
// connection shown.
TEST_F(ServiceViewOverFile, BeforeTheServiceHasWrittenItSaysStarting) {
  manager_.Set(Query(ServiceRunState::kRunning, 78));
  Write(StatusOf(77, kNow - 600s));  // an earlier run's
  Refresh();
  EXPECT_EQ(view_.State(), ServiceViewState::kStarting);
  EXPECT_EQ(view_.Snapshot().service_state, "Serviço iniciando...");
  EXPECT_FALSE(view_.Connected());

  std::filesystem::remove(file_);
  Refresh();
  EXPECT_EQ(view_.State(), ServiceViewState::kStarting);
}

// The service's replacement is one step, but a file another hand left cut short, or one that is
// replaced while read on a system without that, leaves the last whole status in place.
TEST_F(ServiceViewOverFile, AFileCutShortKeepsTheLastWholeStatus) {
  manager_.Set(Query(ServiceRunState::kRunning));
  Write(StatusOf(77, kNow - 1s));
  Refresh();
  ASSERT_EQ(view_.State(), ServiceViewState::kRunning);
  std::string text = SerializeServiceStatus(StatusOf(77, kNow));
  testing::WriteFileBytes(file_, text.substr(0, text.size() / 2));
  Refresh(kNow + 2s);
  EXPECT_EQ(view_.State(), ServiceViewState::kRunning);
  EXPECT_EQ(view_.Snapshot().items_examined, 12u);
  // Nothing whole for longer than the stale limit: the service no longer answers.
  Refresh(kNow + kServiceStatusStaleAfter + 2s);
  EXPECT_EQ(view_.State(), ServiceViewState::kNotResponding);
  EXPECT_EQ(view_.Snapshot().service_state.rfind("Serviço não responde", 0), 0u);
}

// The button does what the window shows: "Iniciar" never pauses, "Parar" never continues, and nothing is
// sent while the window says the service starts or changes state.
TEST_F(ServiceViewOverFile, StartStopSendsTheControlOfWhatTheWindowShows) {
  const struct {
    const char* what;
    ServiceRunState state;
    unsigned long status_process;  // the service's own process is 77
    bool rewritten_lately;
    std::vector<std::string> sent;
  } cases[] = {
      {"running", ServiceRunState::kRunning, 77, true, {"pause"}},
      {"paused", ServiceRunState::kPaused, 77, true, {"continue"}},
      {"stopped", ServiceRunState::kStopped, 77, true, {"start"}},
      {"pausing", ServiceRunState::kPausePending, 77, true, {}},
      {"start pending", ServiceRunState::kStartPending, 77, true, {}},
      {"running, status of an earlier run (starting)", ServiceRunState::kRunning, 76, true, {}},
      {"running, status late (not answering)", ServiceRunState::kRunning, 77, false, {"pause"}},
      {"paused, status late (not answering)", ServiceRunState::kPaused, 77, false, {}},
  };
  for (const auto& c : cases) {
    Write(StatusOf(c.status_process, kNow));
    ServiceView view(manager_, file_, kNow - 1min);
    manager_.ClearSent();
    manager_.Set(Query(c.state));
    RefreshAnswered(view, kNow, kSteady);
    if (!c.rewritten_lately) RefreshAnswered(view, kNow, kSteady + kServiceStatusStaleAfter + 5s);
    view.StartOrStop();
    ASSERT_TRUE(view.WaitForManager(kManagerAnswers));
    EXPECT_EQ(manager_.Sent(), c.sent) << c.what;
  }
  // The manager's state changes after the window drew it: the button still does what it showed.
  Write(StatusOf(77, kNow));
  manager_.Set(Query(ServiceRunState::kRunning));
  Refresh();
  manager_.Set(Query(ServiceRunState::kPaused));
  manager_.ClearSent();
  view_.StartOrStop();
  ASSERT_TRUE(view_.WaitForManager(kManagerAnswers));
  EXPECT_EQ(manager_.Sent(), (Strings{"pause"}));
  manager_.ClearSent();
  manager_.Refuse("ControlService: acesso negado");
  manager_.Set(Query(ServiceRunState::kRunning));
  Refresh();
  view_.StartOrStop();
  view_.SettingsSaved();
  Refresh();
  EXPECT_EQ(view_.TakeRefusals(),
            (Strings{std::string(kServiceRefusedPrefix) + "ControlService: acesso negado",
                     std::string(kServiceNotToldPrefix) + "ControlService: acesso negado"}));
  EXPECT_TRUE(view_.TakeRefusals().empty()) << "each refusal is shown once";
  EXPECT_EQ(manager_.Sent(), (Strings{"pause", "paramchange"}));
}

// Whether the service still answers is told by its status's sequence changing, on the desktop's steady
// clock: a wall clock set back or forward (on either side) neither hides a service that stopped writing
// nor makes one that writes look dead.
TEST_F(ServiceViewOverFile, TheServiceAnswersWhileItsSequenceMovesWhateverTheWallClocksSay) {
  manager_.Set(Query(ServiceRunState::kRunning));
  for (const std::chrono::minutes written_off_by : {-600min, 0min, 600min}) {
    SCOPED_TRACE(written_off_by.count());
    ServiceStatus status = StatusOf(77, kNow + written_off_by);
    status.sequence = 1;
    Write(status);
    RefreshAt(kNow, kSteady);
    EXPECT_EQ(view_.State(), ServiceViewState::kRunning);
    status.sequence = 2;
    Write(status);
    RefreshAt(kNow, kSteady + 25s);
    EXPECT_EQ(view_.State(), ServiceViewState::kRunning) << "a rewrite with the same time is a rewrite";
    RefreshAt(kNow + 20min, kSteady + 50s);
    EXPECT_EQ(view_.State(), ServiceViewState::kRunning) << "no rewrite for 25 s only";
    RefreshAt(kNow - 20min, kSteady + 60s);
    EXPECT_EQ(view_.State(), ServiceViewState::kNotResponding) << "no rewrite for 35 s";
    status.sequence = 3;
    Write(status);
    RefreshAt(kNow, kSteady + 61s);
    EXPECT_EQ(view_.State(), ServiceViewState::kRunning);
  }
}

// Saved while the service does not run, the settings are read when it starts: nothing is sent and no
// error shown; saved while it starts (it may have read the file already), it is told once it runs.
TEST_F(ServiceViewOverFile, SettingsSavedReachAServiceThatDoesNotRunWhenItStarts) {
  Write(StatusOf(77, kNow));
  manager_.Set(Query(ServiceRunState::kStopped));
  Refresh();
  view_.SettingsSaved();
  manager_.Set(Query(ServiceRunState::kRunning));
  Refresh();
  EXPECT_TRUE(manager_.Sent().empty()) << "a stopped service reads the file when it starts";

  manager_.Set(Query(ServiceRunState::kStartPending));
  Refresh();
  view_.SettingsSaved();
  Refresh();
  EXPECT_TRUE(manager_.Sent().empty()) << "still starting: it takes no control yet";
  manager_.Set(Query(ServiceRunState::kRunning));
  Refresh();
  Refresh();
  EXPECT_EQ(manager_.Sent(), (Strings{"paramchange"})) << "told once it runs, once";

  manager_.ClearSent();
  manager_.Set(Query(ServiceRunState::kPaused));
  Refresh();
  view_.SettingsSaved();
  ASSERT_TRUE(view_.WaitForManager(kManagerAnswers));
  EXPECT_EQ(manager_.Sent(), (Strings{"paramchange"})) << "a paused service reads them too";
  Refresh();
  EXPECT_TRUE(view_.TakeRefusals().empty());
}

TEST_F(ServiceViewOverFile, EachMessageOfTheServiceIsShownOnce) {
  manager_.Set(Query(ServiceRunState::kRunning));
  ServiceStatus status = StatusOf(77, kNow);
  status.messages = {{1, ServiceMessage::Kind::kError, kNow - 10min, "before the desktop started"},
                     {2, ServiceMessage::Kind::kError, kNow - 10s, "Erro de conexão"}};
  Write(status);
  Refresh();
  testing::RecordingNotifier notifier;
  view_.DeliverNewMessages(notifier);
  status.messages.push_back({3, ServiceMessage::Kind::kWarning, kNow - 1s, "Aviso do serviço"});
  Write(status);
  Refresh();
  view_.DeliverNewMessages(notifier);
  Refresh();
  view_.DeliverNewMessages(notifier);
  EXPECT_EQ(notifier.Errors(), (std::vector<std::string>{"Erro de conexão"}));
  EXPECT_EQ(notifier.Warnings(), (std::vector<std::string>{"Aviso do serviço"}));

  // A new run of the service numbers its messages from 1 again: they are new all the same.
  manager_.Set(Query(ServiceRunState::kRunning, 90));
  ServiceStatus next_run = StatusOf(90, kNow + 5s);
  next_run.messages = {{1, ServiceMessage::Kind::kError, kNow + 4s, "Erro do novo serviço"}};
  Write(next_run);
  Refresh(kNow + 5s);
  view_.DeliverNewMessages(notifier);
  EXPECT_EQ(notifier.Errors(), (std::vector<std::string>{"Erro de conexão", "Erro do novo serviço"}));
}

// A start the manager takes half a minute over (it waits for the service's start-up) holds neither the
// refreshes nor the window: they go on showing what was last known, the buttons disabled so that the order
// is neither sent twice nor undone, and the answer (here a refusal) is shown when it comes.
TEST_F(ServiceViewOverFile, ASlowStartHoldsNoRefreshAndItsAnswerIsShownWhenItComes) {
  Write(StatusOf(77, kNow));
  manager_.Set(Query(ServiceRunState::kStopped));
  Refresh();
  ASSERT_EQ(view_.State(), ServiceViewState::kStopped);
  manager_.HoldStart();
  view_.StartOrStop();
  manager_.WaitUntilStartUnderWay();

  const int queries_before = manager_.QueriesAnswered();
  for (int second = 1; second <= 3; ++second) {
    view_.Refresh(kNow + std::chrono::seconds(second), kSteady + std::chrono::seconds(second));
    EXPECT_EQ(view_.State(), ServiceViewState::kStopped) << "what was last known, while the start is on";
    MainWindowContent content;
    view_.DescribeButtons(content);
    EXPECT_FALSE(content.start_stop_enabled) << "no second order while one is on its way";
    EXPECT_FALSE(content.config_enabled);
  }
  view_.StartOrStop();  // a click that came through all the same
  EXPECT_EQ(manager_.QueriesAnswered(), queries_before) << "one call at a time: the start is still on";

  manager_.Set(Query(ServiceRunState::kStartPending));
  manager_.Refuse("StartService: o serviço não pôde ser iniciado");
  manager_.ReleaseStart();
  Refresh(kNow + 4s);
  EXPECT_EQ(view_.State(), ServiceViewState::kStarting) << "the manager's answer after the start is shown";
  EXPECT_EQ(view_.TakeRefusals(),
            (Strings{std::string(kServiceRefusedPrefix) + "StartService: o serviço não pôde ser iniciado"}));
  EXPECT_EQ(manager_.Sent(), (Strings{"start"})) << "the click during the start sent nothing";
  MainWindowContent content;
  view_.DescribeButtons(content);
  EXPECT_TRUE(content.config_enabled) << "no order on its way any more";
}

// Before the manager first answers nothing is known of the service: it is shown as starting, and it is
// not taken for gone.
TEST_F(ServiceViewOverFile, BeforeTheManagersFirstAnswerTheServiceIsStarting) {
  manager_.Set(Query(ServiceRunState::kNotInstalled));
  EXPECT_FALSE(view_.Answered());
  EXPECT_EQ(view_.State(), ServiceViewState::kStarting);
  EXPECT_FALSE(view_.ServiceGone());
  Refresh();
  EXPECT_TRUE(view_.Answered());
  EXPECT_EQ(view_.State(), ServiceViewState::kNotInstalled);
}

// Deleted, or disabled and stopped, under the desktop: the desktop is to run the worker itself. A disabled
// service still running keeps the worker until it stops; a manager that cannot be asked for a moment says
// nothing of the service.
TEST_F(ServiceViewOverFile, AServiceDeletedOrDisabledAndStoppedIsGone) {
  ServiceQuery disabled_stopped = Query(ServiceRunState::kStopped);
  disabled_stopped.disabled = true;
  ServiceQuery disabled_running = Query(ServiceRunState::kRunning);
  disabled_running.disabled = true;
  const struct {
    const char* what;
    ServiceQuery query;
    bool gone;
  } cases[] = {
      {"deleted", Query(ServiceRunState::kNotInstalled), true},
      {"disabled and stopped", disabled_stopped, true},
      {"disabled, still running", disabled_running, false},
      {"manager not reachable", Query(ServiceRunState::kUnknown), false},
      {"no right to read it", Query(ServiceRunState::kUnreachable), false},
      {"stopped", Query(ServiceRunState::kStopped), false},
      {"running", Query(ServiceRunState::kRunning), false},
  };
  for (const auto& c : cases) {
    manager_.Set(c.query);
    Refresh();
    EXPECT_EQ(view_.ServiceGone(), c.gone) << c.what;
  }
}

}  // namespace
}  // namespace vigilato
