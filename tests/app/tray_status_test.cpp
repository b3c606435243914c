/*
 * Checks how the results of worker cycles reach the tray. The board turns cycle reports into a
 * snapshot with the failure streaks, the next attempt and the last error; the hint, the state text
 * and the icon are worked out from that snapshot and the worker's state. PublishingAlarm also
 * reads snapshots but remembers what it has announced, so the order of its Check calls matters.
 * Times are passed in, so minutes go by without waiting.
 */
#include "app/tray_status.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/worker_status.h"

namespace vigilato {
namespace {

using State = WorkerControl::State;
using Clock = std::chrono::system_clock;
using Report = TThreadMonitoraPreco::CycleReport;
using std::chrono::minutes;
using std::chrono::seconds;

// The 4000 ms wait is what the board adds to the cycle's time to get the next attempt.
Report Failed(bool detection, bool publishing, std::string text = "Erro EnviaAtualizacoes: recusado") {
  Report report;
  report.monitorar_precos_failed = detection;
  report.envia_atualizacoes_failed = publishing;
  report.next_wait = std::chrono::milliseconds(4000);
  report.error_text = std::move(text);
  return report;
}

const Clock::time_point kFirstCycle = Clock::now();

TEST(WorkerStatusBoardTest, CountsFailedCyclesInARowAndKeepsTheLastError) {
  WorkerStatusBoard board;
  board.RecordCycle(Failed(false, true), kFirstCycle);
  // Detection fails this time and publishing doesn't. Either failure makes the cycle a failed one,
  // so the count reaches 2, and the next attempt is 5 + 4 = 9 seconds after the first cycle.
  board.RecordCycle(Failed(true, false, "Erro MonitorarPrecos: sem conexão"), kFirstCycle + seconds(5));
  WorkerStatusSnapshot status = board.Snapshot();
  EXPECT_EQ(status.consecutive_failed_cycles, 2);
  EXPECT_EQ(status.next_attempt, kFirstCycle + seconds(9));
  EXPECT_EQ(status.last_error, "Erro MonitorarPrecos: sem conexão");
  EXPECT_EQ(status.last_error_time, kFirstCycle + seconds(5));
  // Publishing worked in the second cycle: its failure streak ended there.
  EXPECT_FALSE(status.publishing_failing_since.has_value());

  // A default report has neither failure flag set, so it counts as a good cycle: it ends the
  // streak and clears the next attempt.
  board.RecordCycle(Report{}, kFirstCycle + seconds(10));
  status = board.Snapshot();
  EXPECT_EQ(status.consecutive_failed_cycles, 0);
  EXPECT_FALSE(status.next_attempt.has_value());
  EXPECT_EQ(status.last_cycle, kFirstCycle + seconds(10));
  // The last error stays to be read after the recovery.
  EXPECT_EQ(status.last_error, "Erro MonitorarPrecos: sem conexão");
}

// The second failure must not move the start forward. The alarm measures its five minutes from
// this time, and a start renewed by each failed cycle would keep it from ever getting there.
TEST(WorkerStatusBoardTest, PublishingFailsSinceItsFirstFailedCycleInARow) {
  WorkerStatusBoard board;
  board.RecordCycle(Failed(false, true), kFirstCycle);
  board.RecordCycle(Failed(false, true), kFirstCycle + minutes(1));
  EXPECT_EQ(board.Snapshot().publishing_failing_since, kFirstCycle);
}

// The first line of the hint is the same in every state; only the second follows the worker.
TEST(TrayStatusTest, TheHintKeepsItsLineAndAddsTheState) {
  WorkerStatusSnapshot status;
  EXPECT_EQ(TrayHint(State::Running, status), "Varnel Monitor de Preços - Running\nMonitorando");
  EXPECT_EQ(TrayHint(State::Pausing, status), "Varnel Monitor de Preços - Running\nPausando...");
  EXPECT_EQ(TrayHint(State::Paused, status), "Varnel Monitor de Preços - Running\nPausado");
  // Three failed cycles are enough for the failing text, which also names the time of the next
  // attempt.
  status.consecutive_failed_cycles = 3;
  status.next_attempt = kFirstCycle;
  EXPECT_EQ(WorkerStateText(State::Running, status),
            "Falhando (3 ciclos seguidos); nova tentativa às " + LocalClockText(kFirstCycle));
  // A paused worker is paused, whatever its last cycles did.
  EXPECT_EQ(WorkerStateText(State::Paused, status), "Pausado");
}

struct IconCase {
  State state;
  int failed_cycles;
  TrayIconState icon;
};

// Adds nothing to the fixture but the parameter, so each IconCase runs as a test of its own.
class IconStateTest : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconStateTest, ShowsRunningPausedOrFailingForSeveralCycles) {
  WorkerStatusSnapshot status;
  status.consecutive_failed_cycles = GetParam().failed_cycles;
  EXPECT_EQ(IconState(GetParam().state, status), GetParam().icon);
}

// The failing icon starts at the third failed cycle in a row: 2 still shows Running, 3 shows
// Failing. The worker's state goes first, so Pausing with 5 failures shows Paused.
INSTANTIATE_TEST_SUITE_P(Cases, IconStateTest,
                         ::testing::Values(IconCase{State::Running, 0, TrayIconState::Running},
                                           IconCase{State::Running, 2, TrayIconState::Running},
                                           IconCase{State::Running, 3, TrayIconState::Failing},
                                           IconCase{State::Pausing, 5, TrayIconState::Paused},
                                           IconCase{State::Paused, 0, TrayIconState::Paused}));

TEST(PublishingAlarmTest, NotifiesOnceAfterFiveMinutesAndOnceOnRecovery) {
  PublishingAlarm alarm;
  WorkerStatusSnapshot status;
  status.publishing_failing_since = kFirstCycle;
  EXPECT_EQ(alarm.Check(status, kFirstCycle + minutes(4)), std::nullopt);
  // The limit is inclusive: exactly five minutes is enough, where four was not.
  EXPECT_EQ(alarm.Check(status, kFirstCycle + minutes(5)),
            std::optional<std::string>(PublishingAlarm::kFailing));
  // Publishing still fails at nine minutes, but the alarm has already spoken for this streak.
  EXPECT_EQ(alarm.Check(status, kFirstCycle + minutes(9)), std::nullopt);
  // An empty start time is how the snapshot says that publishing works again. The recovery is
  // announced at the first check that sees it, and the next check is silent.
  status.publishing_failing_since.reset();
  EXPECT_EQ(alarm.Check(status, kFirstCycle + minutes(10)),
            std::optional<std::string>(PublishingAlarm::kRecovered));
  EXPECT_EQ(alarm.Check(status, kFirstCycle + minutes(11)), std::nullopt);
}

// Publishing recovers after two minutes, before any alarm was given. A recovery is announced only
// after a failure that was, so the user never hears of the end of something not reported.
TEST(PublishingAlarmTest, AShortFailureIsNeitherNotifiedNorItsRecovery) {
  PublishingAlarm alarm;
  WorkerStatusSnapshot status;
  status.publishing_failing_since = kFirstCycle;
  EXPECT_EQ(alarm.Check(status, kFirstCycle + minutes(2)), std::nullopt);
  status.publishing_failing_since.reset();
  EXPECT_EQ(alarm.Check(status, kFirstCycle + minutes(3)), std::nullopt);
}

}  // namespace
}  // namespace vigilato
