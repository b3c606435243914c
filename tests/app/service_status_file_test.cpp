// The status the Windows service publishes for the desktop program: what is written is read back whole,
// and a file that is not whole (cut short anywhere, framed wrongly, a field spoilt) gives nothing; the
// file is replaced in one step, so a reader never meets a half-written one.
#include "app/service_status_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <chrono>
#include <string>
#include <thread>

#include "platform/atomic_file.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

using Time = WorkerStatusSnapshot::Time;

Time At(long long milliseconds) { return Time(std::chrono::milliseconds(milliseconds)); }

ServiceStatus FullStatus() {
  ServiceStatus status;
  status.process_id = 4321;
  status.sequence = 98765;
  status.written = At(1765670000123);
  status.worker_state = WorkerControl::State::Pausing;
  WorkerStatusSnapshot& s = status.snapshot;
  s.last_cycle = At(1765669990000);
  s.consecutive_failed_cycles = 3;
  s.next_attempt = At(1765670030000);
  s.publishing_failing_since = At(1765669000000);
  s.last_error_time = At(1765669995555);
  s.last_error = "Erro no envio: linha 1\nlinha 2 com \\ barra e ação=1";
  s.connected = false;
  s.last_pass = At(1765669980000);
  s.items_examined = 57;
  s.last_publication = At(1765669970000);
  s.products_published = 4;
  s.pending_rows = 0;
  s.service_address = "http://127.0.0.1:8080/api";
  s.worker_refused = "Outro monitor=em execução";
  status.messages = {{7, ServiceMessage::Kind::kError, At(1765669960000), "Falha ao conectar\nTente de novo"},
                     {8, ServiceMessage::Kind::kWarning, At(1765669961000), "Aviso com espaços  duplos"}};
  return status;
}

void ExpectSameSnapshot(const WorkerStatusSnapshot& a, const WorkerStatusSnapshot& b) {
  EXPECT_EQ(a.last_cycle, b.last_cycle);
  EXPECT_EQ(a.consecutive_failed_cycles, b.consecutive_failed_cycles);
  EXPECT_EQ(a.next_attempt, b.next_attempt);
  EXPECT_EQ(a.publishing_failing_since, b.publishing_failing_since);
  EXPECT_EQ(a.last_error_time, b.last_error_time);
  EXPECT_EQ(a.last_error, b.last_error);
  EXPECT_EQ(a.connected, b.connected);
  EXPECT_EQ(a.last_pass, b.last_pass);
  EXPECT_EQ(a.items_examined, b.items_examined);
  EXPECT_EQ(a.last_publication, b.last_publication);
  EXPECT_EQ(a.products_published, b.products_published);
  EXPECT_EQ(a.pending_rows, b.pending_rows);
  EXPECT_EQ(a.service_address, b.service_address);
  EXPECT_EQ(a.worker_refused, b.worker_refused);
}

// A reader of the file held open, as the desktop's ReadWholeFile holds it while it reads.
class OpenReader {
 public:
  explicit OpenReader(const std::filesystem::path& file) {
#ifdef _WIN32
    handle_ = CreateFileW(file.wstring().c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
#else
    descriptor_ = open(file.c_str(), O_RDONLY | O_CLOEXEC);
#endif
  }
  ~OpenReader() { ReadAndClose(); }
  OpenReader(const OpenReader&) = delete;
  OpenReader& operator=(const OpenReader&) = delete;

#ifdef _WIN32
  bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
  void ReadAndClose() {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(handle_, buffer, sizeof buffer, &read, nullptr) && read > 0)
      content_.append(buffer, read);
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
#else
  bool Open() const { return descriptor_ >= 0; }
  void ReadAndClose() {
    if (descriptor_ < 0) return;
    char buffer[256];
    ssize_t read_now = 0;
    while ((read_now = read(descriptor_, buffer, sizeof buffer)) > 0)
      content_.append(buffer, static_cast<std::size_t>(read_now));
    close(descriptor_);
    descriptor_ = -1;
  }
#endif
  const std::string& Content() const { return content_; }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int descriptor_ = -1;
#endif
  std::string content_;
};

TEST(ServiceStatusFile, EveryFieldAndMessageIsReadBackAsWritten) {
  const ServiceStatus written = FullStatus();
  const std::optional<ServiceStatus> read = ParseServiceStatus(SerializeServiceStatus(written));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->process_id, written.process_id);
  EXPECT_EQ(read->sequence, written.sequence);
  EXPECT_EQ(read->written, written.written);
  EXPECT_EQ(read->worker_state, written.worker_state);
  ExpectSameSnapshot(read->snapshot, written.snapshot);
  EXPECT_EQ(read->messages, written.messages);
}

// Nothing known yet (a service just started): the optional figures stay unknown, not zero.
TEST(ServiceStatusFile, UnknownFiguresStayUnknown) {
  ServiceStatus written;
  written.process_id = 1;
  written.written = At(5);
  written.worker_state = WorkerControl::State::Running;
  const std::optional<ServiceStatus> read = ParseServiceStatus(SerializeServiceStatus(written));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->worker_state, WorkerControl::State::Running);
  EXPECT_FALSE(read->snapshot.connected.has_value());
  EXPECT_FALSE(read->snapshot.pending_rows.has_value());
  EXPECT_FALSE(read->snapshot.last_publication.has_value());
  EXPECT_TRUE(read->messages.empty());
}

// A reader that meets a file cut short anywhere (a writer without the one-step replacement, a full disk)
// takes nothing from it rather than a status with figures missing.
TEST(ServiceStatusFile, AFileCutShortAnywhereGivesNothing) {
  const std::string text = SerializeServiceStatus(FullStatus());
  for (std::size_t length = 0; length < text.size(); ++length) {
    EXPECT_FALSE(ParseServiceStatus(text.substr(0, length)).has_value()) << "cut at " << length;
  }
}

TEST(ServiceStatusFile, AWronglyFramedOrSpoiltFileGivesNothing) {
  const std::string good = SerializeServiceStatus(FullStatus());
  auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The whole line that begins with `start`, line end kept.
  auto line_replaced = [&good, &replaced](const std::string& start, const std::string& to) {
    const std::size_t begin = good.find(start);
    return replaced(good.substr(begin, good.find('\n', begin) - begin), to);
  };
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"another format's header", replaced("vigilato-service-status 1", "vigilato-service-status 2")},
      {"something after the end", good + "process=1\n"},
      {"a line without '='", replaced("items_examined=57", "items_examined 57")},
      {"a count that is no number", replaced("items_examined=57", "items_examined=5x7")},
      {"a negative count", replaced("items_examined=57", "items_examined=-57")},
      {"an unknown worker state", replaced("worker=pausing", "worker=sleeping")},
      {"no time written", replaced("written=1765670000123", "written=")},
      {"a message of an unknown kind", replaced("8 warning", "8 notice")},
      {"a message without its text", line_replaced("message=7 ", "message=7 error 1765669960000")},
      {"empty", ""},
  };
  for (const auto& c : cases) EXPECT_FALSE(ParseServiceStatus(c.text).has_value()) << c.what;
}

// A later service may write more: what this reader does not know it leaves alone.
TEST(ServiceStatusFile, UnknownLinesAreLeftAloneAndWindowsLineEndsRead) {
  std::string text = SerializeServiceStatus(FullStatus());
  text.insert(text.find("end\n"), "a_later_field=whatever\n");
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& variant : {text, crlf}) {
    const std::optional<ServiceStatus> read = ParseServiceStatus(variant);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->snapshot.items_examined, 57u);
    EXPECT_EQ(read->messages.size(), 2u);
  }
}

TEST(ServiceStatusFile, ReplacedInOneStepInAFolderMadeForIt) {
  const testing::TempFolder folder;
  const std::filesystem::path file = ServiceStatusFile(folder.Path());
  EXPECT_EQ(file, folder / "STATUS" / "vigilato-service.status");
  EXPECT_FALSE(ReadWholeFile(file).has_value()) << "nothing written yet";

  ASSERT_EQ(ReplaceFileAtomically(file, "first"), "");
  EXPECT_EQ(ReadWholeFile(file), "first");
  ASSERT_EQ(ReplaceFileAtomically(file, "second, longer"), "");
  EXPECT_EQ(ReadWholeFile(file), "second, longer");
  // No temporary file is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
    ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(ServiceStatusFile, AFolderThatCannotBeWrittenIsToldAndTheOldFileStays) {
  const testing::TempFolder folder;
  const std::filesystem::path file = folder / "vigilato-service.status";
  ASSERT_EQ(ReplaceFileAtomically(file, "kept"), "");
  // A plain file where the folder should be: nothing can be made under it.
  testing::WriteFileBytes(folder / "not-a-folder", "x");
  EXPECT_NE(ReplaceFileAtomically(folder / "not-a-folder" / "status", "lost"), "");
  EXPECT_EQ(ReadWholeFile(file), "kept");
}

// A reader holding the file open (as the desktop does, sharing it for delete) neither stops the
// replacement nor sees a mix: it reads the old content whole, the next reader the new one. Each way of
// replacing, the reader letting go after a moment (within the retry of MoveFileEx where that is used).
TEST(ServiceStatusFile, AReaderHoldingTheFileDoesNotStopTheReplacement) {
  for (const ReplaceWay way : {ReplaceWay::kBest, ReplaceWay::kMoveOnly}) {
    SCOPED_TRACE(way == ReplaceWay::kBest ? "best" : "move only");
    const testing::TempFolder folder;
    const std::filesystem::path file = folder / "vigilato-service.status";
    ASSERT_EQ(ReplaceFileAtomically(file, "old content", way), "");
    OpenReader reader(file);
    ASSERT_TRUE(reader.Open());
    std::thread let_go([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      reader.ReadAndClose();
    });
    const std::string error = ReplaceFileAtomically(file, "new content, longer", way);
    let_go.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(reader.Content(), "old content");
    EXPECT_EQ(ReadWholeFile(file), "new content, longer");
  }
}

}  // namespace
}  // namespace vigilato
