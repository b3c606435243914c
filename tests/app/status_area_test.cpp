/*
 * Checks the status area in two stages. Step reports recorded on a WorkerStatusBoard with explicit
 * times must come out of its snapshot with the right figures kept or replaced, and
 * DescribeStatusArea must turn a snapshot, a worker state and a log folder into captioned lines of
 * Portuguese text. Some tests chain both stages, others fill a snapshot by hand. No worker,
 * database or network is involved.
 */
#include "app/status_area.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "app/tray_status.h"
#include "app/worker_status.h"
#include "vigilato/build_config.h"

namespace vigilato {
namespace {

using State = WorkerControl::State;
using Step = TThreadMonitoraPreco::Step;
using StepReport = TThreadMonitoraPreco::StepReport;
using Clock = std::chrono::system_clock;
using std::chrono::seconds;

// One clock reading shared by the tests. Expected times are offsets from it or its LocalClockText,
// so results don't depend on the hour or time zone of the machine.
const Clock::time_point kStart = Clock::now();

StepReport DetectionPass(std::size_t items) {
  StepReport report;
  report.step = Step::MonitorarPrecos;
  report.connected = true;
  report.detection.items_examined = items;
  return report;
}

// The two counts are independent: a run may accept nothing and still bring a fresh pending count,
// as PublishingRun(0, 0) does.
StepReport PublishingRun(std::size_t accepted, std::optional<std::size_t> pending) {
  StepReport report;
  report.step = Step::EnviaAtualizacoes;
  report.connected = true;
  report.publishing.service_address = "http://127.0.0.1:20080";
  report.publishing.products_accepted = accepted;
  report.publishing.pending_rows = pending;
  return report;
}

// Leaves the detection and publishing figures unset, as in a step that failed before it had any,
// so the tests can see whether the board keeps its earlier ones.
StepReport FailedStep(Step step, std::string text, bool connected) {
  StepReport report;
  report.step = step;
  report.failed = true;
  report.error_text = std::move(text);
  report.connected = connected;
  return report;
}

// In UTF-8 the bytes after a character's first have 10 as their top two bits. The letter ç is C3
// A7: C3 masked gives C0, a first byte, and A7 gives 80, a continuation.
bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Counts first bytes only, so "ação", six bytes long, counts as four characters.
std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (const char byte : text) count += IsContinuationByte(byte) ? 0 : 1;
  return count;
}

// A missing caption fails the test without stopping it: the empty text returned lets the remaining
// lines be checked too.
std::string Value(const StatusAreaContent& content, const std::string& caption) {
  for (const StatusAreaLine& line : content.lines) {
    if (line.caption == caption) return line.value;
  }
  ADD_FAILURE() << "no line " << caption;
  return {};
}

TEST(WorkerStatusBoardSteps, KeepTheLastPassTheLastPublicationAndWhatWaits) {
  WorkerStatusBoard board;
  board.RecordStep(DetectionPass(312), kStart);
  board.RecordStep(PublishingRun(7, 3), kStart + seconds(1));
  // A later run that sent nothing keeps the last publication; a failing one keeps what was learnt.
  board.RecordStep(PublishingRun(0, 0), kStart + seconds(2));
  // This is the only report here with `connected` false, so it alone accounts for the lost
  // connection expected below.
  board.RecordStep(FailedStep(Step::MonitorarPrecos, "Erro MonitorarPrecos: sem conexão", false),
                   kStart + seconds(3));

  const WorkerStatusSnapshot status = board.Snapshot();
  // The failed pass at three seconds doesn't count as a pass, so the time and the 312 items of the
  // first one stay.
  EXPECT_EQ(status.last_pass, kStart);
  EXPECT_EQ(status.items_examined, 312u);
  // The run at two seconds accepted nothing, so the publication stays at one second with 7
  // products, yet its pending count of 0 replaces the 3.
  EXPECT_EQ(status.last_publication, kStart + seconds(1));
  EXPECT_EQ(status.products_published, 7u);
  EXPECT_EQ(status.pending_rows, 0u);
  EXPECT_EQ(status.service_address, "http://127.0.0.1:20080");
  EXPECT_EQ(status.last_error, "Erro MonitorarPrecos: sem conexão");
  EXPECT_EQ(status.last_error_time, kStart + seconds(3));
  EXPECT_EQ(status.connected, false);
}

TEST(WorkerStatusBoardSteps, ARunThatFailsBeforeCountingKeepsTheLastCount) {
  WorkerStatusBoard board;
  board.RecordStep(PublishingRun(0, 12), kStart);
  board.RecordStep(FailedStep(Step::EnviaAtualizacoes, "Erro EnviaAtualizacoes: recusado", true),
                   kStart + seconds(1));
  // The failed run carries no count and no address. An absent count must not wipe the 12, whereas
  // a counted zero would replace it.
  EXPECT_EQ(board.Snapshot().pending_rows, 12u);
  EXPECT_EQ(board.Snapshot().service_address, "http://127.0.0.1:20080");
}

TEST(StatusArea, AFreshProgramSaysWhatItHasNotSeenYet) {
  const StatusAreaContent content =
      DescribeStatusArea(State::Running, WorkerStatusSnapshot{}, "/station/LOG");
  EXPECT_EQ(Value(content, "Monitoramento:"), "Monitorando");
  EXPECT_EQ(Value(content, "Última verificação:"), "nenhuma ainda");
  EXPECT_EQ(Value(content, "Último envio aceito:"), "nenhum desde que o programa começou");
  // The default snapshot holds no count at all, which must read differently from a count of zero.
  EXPECT_EQ(Value(content, "Pendentes:"), "ainda não contadas");
  EXPECT_EQ(Value(content, "Último erro:"), "nenhum");
  EXPECT_EQ(Value(content, "Serviço:"), "ainda não consultado");
  EXPECT_EQ(Value(content, "Logs:"), "/station/LOG");
  const std::string version = Value(content, "Versão:");
  // regex_match has to match the whole text, so three dotted numbers are required and nothing
  // else, and a new version number doesn't break the test.
  EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+)"))) << version;
  EXPECT_EQ(content.log_folder, "/station/LOG");
}

TEST(StatusArea, ShowsTheFiguresOfTheWorker) {
  WorkerStatusBoard board;
  board.RecordStep(DetectionPass(1), kStart);
  board.RecordStep(PublishingRun(1, 1), kStart);
  const WorkerStatusSnapshot status = board.Snapshot();
  const StatusAreaContent content = DescribeStatusArea(State::Paused, status, "LOG");
  EXPECT_EQ(Value(content, "Monitoramento:"), "Pausado");
  EXPECT_EQ(Value(content, "Última verificação:"), LocalClockText(kStart) + ", 1 item examinado");
  // Only the time and the count are looked for, which leaves the rest of this line's wording free.
  EXPECT_NE(Value(content, "Último envio aceito:").find(LocalClockText(kStart) + ", 1 produto"),
            std::string::npos);
  EXPECT_EQ(Value(content, "Pendentes:"), "1 alteração aguardando envio");

  // The same board records again: the figures are replaced, not added up, so 312 items are
  // expected rather than 313, and the plural forms come into use.
  board.RecordStep(DetectionPass(312), kStart);
  board.RecordStep(PublishingRun(10, 25), kStart);
  const StatusAreaContent many = DescribeStatusArea(State::Running, board.Snapshot(), "LOG");
  EXPECT_EQ(Value(many, "Última verificação:"), LocalClockText(kStart) + ", 312 itens examinados");
  EXPECT_NE(Value(many, "Último envio aceito:").find(", 10 produtos"), std::string::npos);
  EXPECT_EQ(Value(many, "Pendentes:"), "25 alterações aguardando envio");
}

TEST(StatusArea, ALongErrorIsCutAtACharacterAndWholeOnHover) {
  WorkerStatusSnapshot status;
  status.last_error_time = kStart;
  // Accented letters take two bytes each; the cut must not split one.
  status.last_error = "Erro EnviaAtualizacoes: Falha de comunicação com o Serviço! ação ação ação ação";
  const StatusAreaContent content = DescribeStatusArea(State::Running, status, "LOG");
  const StatusAreaLine* error_line = nullptr;
  for (const StatusAreaLine& line : content.lines) {
    if (line.caption == "Último erro:") error_line = &line;
  }
  // Stops the test here, before the pointer is used, if the line is missing.
  ASSERT_NE(error_line, nullptr);
  const std::string whole = LocalClockText(kStart) + " " + status.last_error;
  EXPECT_EQ(error_line->hover, whole);
  // A shorter value proves that a cut took place, and it also keeps the index into `whole` further
  // down within range.
  ASSERT_LT(error_line->value.size(), whole.size());
  // The ellipsis is one character but three bytes in UTF-8, so its size in bytes is what has to
  // come off the end.
  const std::string kept = error_line->value.substr(0, error_line->value.size() - std::string("…").size());
  // rfind with position 0 can match only at the very start, which makes it a prefix test.
  EXPECT_EQ(whole.rfind(kept, 0), 0u) << "the value is the start of the text";
  EXPECT_EQ(error_line->value.substr(kept.size()), "…");
  // The limit counts characters, not bytes, and leaves out the ellipsis.
  EXPECT_EQ(Characters(kept), kStatusValueMaxChars);
  // Looks at the first byte dropped: a continuation byte there would mean that its letter's first
  // byte was kept.
  EXPECT_FALSE(IsContinuationByte(whole[kept.size()])) << "no half of a two-byte letter at the cut";

  status.last_error = "Erro curto";
  // A text that fits is shown whole, so no line needs a hover.
  const StatusAreaContent short_one = DescribeStatusArea(State::Running, status, "LOG");
  for (const StatusAreaLine& line : short_one.lines) EXPECT_TRUE(line.hover.empty()) << line.caption;
}

// The two known addresses are taken from the build configuration, so the expected texts follow it.
// An address matching neither is shown as another application's, and an empty one as not consulted
// yet.
TEST(StatusArea, NamesTheServiceTheWorkerSendsTo) {
  struct Case {
    std::string address;
    std::string expected;
  };
  const std::string production = build_config::kAbastixProductionUrl;
  const std::string homologation = build_config::kAbastixHomologationUrl;
  const Case cases[] = {
      {production, "produção (" + production + ")"},
      {homologation, "homologação (" + homologation + ")"},
      {"http://10.0.0.5:8080", "outro aplicativo (http://10.0.0.5:8080)"},
      {"", "ainda não consultado"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeService(c.address), c.expected) << c.address;
}

}  // namespace
}  // namespace vigilato
