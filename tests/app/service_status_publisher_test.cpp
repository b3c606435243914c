// The service's side of its status: a host running the worker against a seeded station and the
// price-service simulator publishes its real state and figures, at once when the worker's state changes,
// and the messages the worker had for the user, which its notifier keeps instead of showing.
#include "app/service_status_publisher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "app/service_message_notifier.h"
#include "app/worker_host.h"
#include "monitor/worker_station.h"
#include "platform/atomic_file.h"
#include "platform/worker_guard.h"
#include "serve_host_until.h"
#include "support/monitor_log.h"

namespace vigilato {
namespace {

using namespace std::chrono_literals;
using testing::WorkerStation;

std::optional<ServiceStatus> ReadStatus(const std::filesystem::path& file) {
  const std::optional<std::string> text = ReadWholeFile(file);
  return text ? ParseServiceStatus(*text) : std::nullopt;
}

TEST(ServiceMessageNotifier, KeepsTheNewestMessagesNumberedAndLogsThem) {
  const testing::TempFolder folder;
  const testing::ScopedCurrentDirectory here(folder.Path());
  ServiceMessageNotifier notifier;
  notifier.ShowError("primeiro erro");
  notifier.ShowWarning("um aviso");
  std::vector<ServiceMessage> kept = notifier.Messages();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].number, 1u);
  EXPECT_EQ(kept[0].kind, ServiceMessage::Kind::kError);
  EXPECT_EQ(kept[1].number, 2u);
  EXPECT_EQ(kept[1].kind, ServiceMessage::Kind::kWarning);
  EXPECT_EQ(kept[1].text, "um aviso");
  EXPECT_EQ(test::MonitorLogLinesStartingWith("Mensagem para o usu"), 2);

  for (int i = 0; i < 20; ++i) notifier.ShowError("erro " + std::to_string(i));
  kept = notifier.Messages();
  ASSERT_EQ(kept.size(), kServiceStatusMessagesKept);
  EXPECT_EQ(kept.back().number, 22u);
  EXPECT_EQ(kept.back().text, "erro 19");
  EXPECT_EQ(kept.front().number, 22u - kServiceStatusMessagesKept + 1);
}

class ServiceStatusPublisherTest : public ::testing::Test {
 protected:
  ServiceStatusPublisherTest() { station_.Settings().SaveParams(); }

  WorkerStation station_;
  WorkerGuard guard_{(station_.Folder() / "worker.lock").string()};
  std::filesystem::path file_ = ServiceStatusFile(station_.Folder());
  ServiceMessageNotifier notifier_;
  ServiceStatusPublisher publisher_{file_, 4242};
};

TEST_F(ServiceStatusPublisherTest, PublishesTheRunningWorkersStateAndFigures) {
  UnattendedHost host(guard_, station_.Folder() / "Vigilato.ini", station_.AliasFile());
  ASSERT_EQ(host.Start(), UnattendedHost::StartResult::kMonitoring);
  ASSERT_TRUE(testing::ServeHostUntil(
      host, [&] { return host.Host().Status().Snapshot().last_publication.has_value(); }));
  const auto now = std::chrono::system_clock::now();
  const auto steady = std::chrono::steady_clock::now();
  ASSERT_TRUE(publisher_.Publish(host, notifier_, now, steady));
  std::optional<ServiceStatus> read = ReadStatus(file_);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->process_id, 4242u);
  EXPECT_EQ(read->worker_state, WorkerControl::State::Running);
  EXPECT_EQ(read->snapshot.connected, true);
  EXPECT_GT(read->snapshot.products_published, 0u);
  // The file keeps milliseconds.
  ASSERT_TRUE(read->snapshot.last_publication.has_value());
  EXPECT_LE(*read->snapshot.last_publication, now);
  EXPECT_GT(*read->snapshot.last_publication, now - 60s);

  // Not due again within the interval, with nothing changed.
  EXPECT_FALSE(publisher_.PublishIfDue(host, notifier_, now + 1s, steady + 1s));
  // Timed on the steady clock: a wall clock set forward is no reason to write, nor one set back to wait.
  EXPECT_FALSE(publisher_.PublishIfDue(host, notifier_, now + 1h, steady + 1s));
  // A message for the user is published at once.
  notifier_.ShowError("Falha que o usuário deve ver");
  EXPECT_TRUE(publisher_.PublishIfDue(host, notifier_, now + 1s, steady + 1s));
  read = ReadStatus(file_);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->messages.size(), 1u);
  EXPECT_EQ(read->messages[0].text, "Falha que o usuário deve ver");

  // Paused: published as soon as the host's thread sees it, not at the next interval.
  host.RequestPause();
  ASSERT_TRUE(
      testing::ServeHostUntil(host, [&] { return host.CurrentState() == WorkerControl::State::Paused; }));
  EXPECT_TRUE(publisher_.PublishIfDue(host, notifier_, now + 1500ms, steady + 1500ms));
  EXPECT_EQ(ReadStatus(file_)->worker_state, WorkerControl::State::Paused);
  const std::uint64_t sequence = ReadStatus(file_)->sequence;
  // And again once the interval has passed, nothing changed, the wall clock set back meanwhile: the
  // desktop sees the service answer by the sequence.
  EXPECT_TRUE(publisher_.PublishIfDue(host, notifier_, now - 1h, steady + 1500ms + kServiceStatusInterval));
  EXPECT_EQ(ReadStatus(file_)->written, std::chrono::floor<std::chrono::milliseconds>(now - 1h));
  EXPECT_EQ(ReadStatus(file_)->sequence, sequence + 1);
  host.End(false, "");
}

TEST_F(ServiceStatusPublisherTest, AFolderThatCannotBeWrittenIsLoggedOnceAndTheServiceGoesOn) {
  const testing::ScopedCurrentDirectory here(station_.Folder());
  testing::WriteFileBytes(station_.Folder() / "blocked", "a file where the folder should be");
  ServiceStatusPublisher blocked(station_.Folder() / "blocked" / "vigilato-service.status", 1);
  UnattendedHost host(guard_, station_.Folder() / "Vigilato.ini", station_.AliasFile());
  const auto now = std::chrono::system_clock::now();
  EXPECT_FALSE(blocked.Publish(host, notifier_, now));
  EXPECT_FALSE(blocked.Publish(host, notifier_, now + 5s));
  EXPECT_EQ(test::MonitorLogLinesStartingWith("Erro ao gravar o estado do servi"), 1);
}

}  // namespace
}  // namespace vigilato
