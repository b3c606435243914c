/*
 * Turns a ServiceStatus into the text of the status file and back. Writing passes each value
 * through the escaping, so that it stays on one line between the header and the closing line.
 * Reading checks that frame while it splits the text, gathers the plain fields in a map and the
 * messages in a list, and only then converts them. One malformed number, time or message makes the
 * whole result none, so no half-read status gets out. The keys are spelled out in both directions
 * and must change together.
 */
#include "app/service_status_file.h"

#include <charconv>
#include <map>

#include "platform/app_paths.h"

namespace vigilato {
namespace {

constexpr std::string_view kHeader = "vigilato-service-status 1";
constexpr std::string_view kEnd = "end";

using Time = WorkerStatusSnapshot::Time;

// Line ends and backslashes inside a value would break the line format.
std::string Escaped(std::string_view text) {
  std::string out;
  // The backslash is doubled so that reading back is unambiguous: C:\new is written C:\\new, and
  // without that its \n would come back as a line end.
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end has nothing to combine with and is kept as it is. Elsewhere
    // the character after a backslash is consumed with it, so the second of a doubled pair never
    // starts another escape.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

long long Milliseconds(Time when) {
  // Anything finer than a millisecond is dropped, so a time read back may differ slightly from the
  // one written.
  return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

std::string TimeText(const std::optional<Time>& when) {
  // An absent time becomes an empty value, which When reads back as none; the epoch itself is "0"
  // and stays distinct.
  return when ? std::to_string(Milliseconds(*when)) : "";
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must take up the whole text: "12" gives 12, while "12x", " 12" and a value too
  // large for the type give none. For an unsigned type "-1" gives none too.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

const char* StateName(WorkerControl::State state) {
  switch (state) {
    case WorkerControl::State::Running:
      return "running";
    case WorkerControl::State::Pausing:
      return "pausing";
    case WorkerControl::State::Paused:
      break;
  }
  return "paused";
}

// Reads the fields one by one; the first that does not parse spoils the whole.
class FieldReader {
 public:
  explicit FieldReader(std::map<std::string, std::string, std::less<>> fields) : fields_(std::move(fields)) {}

  bool Ok() const { return ok_; }
  std::string Text(std::string_view key) const {
    const auto found = fields_.find(key);
    return found != fields_.end() ? found->second : std::string();
  }
  template <typename Number>
  Number Count(std::string_view key) {
    const std::string text = Text(key);
    // A missing or empty count is taken as 0 and does not spoil the reading; only text that is
    // present and malformed does. The 0 returned then is a placeholder, so Ok must be checked
    // before the values are used.
    if (text.empty()) return 0;
    const std::optional<Number> value = ParseNumber<Number>(text);
    if (!value) ok_ = false;
    return value.value_or(0);
  }
  template <typename Number>
  std::optional<Number> OptionalCount(std::string_view key) {
    const std::string text = Text(key);
    // Empty means no value here, not 0: "pending_rows=" gives none, "pending_rows=0" gives zero.
    if (text.empty()) return std::nullopt;
    const std::optional<Number> value = ParseNumber<Number>(text);
    if (!value) ok_ = false;
    return value;
  }
  std::optional<Time> When(std::string_view key) {
    const std::optional<long long> value = OptionalCount<long long>(key);
    if (!value) return std::nullopt;
    return Time(std::chrono::milliseconds(*value));
  }

 private:
  std::map<std::string, std::string, std::less<>> fields_;
  bool ok_ = true;
};

// "NUMBER KIND MILLISECONDS TEXT"
std::optional<ServiceMessage> ParseMessage(std::string_view line) {
  ServiceMessage message;
  std::string_view rest = line;
  std::string_view parts[3];
  // Only the first three spaces separate, and the rest is the text with its own spaces: "7 error
  // 1500 Falha de rede" gives 7, error, 1500 and "Falha de rede". With an empty text the third
  // space must still be there.
  for (std::string_view& part : parts) {
    const std::size_t space = rest.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    part = rest.substr(0, space);
    rest.remove_prefix(space + 1);
  }
  const std::optional<std::uint64_t> number = ParseNumber<std::uint64_t>(parts[0]);
  const std::optional<long long> when = ParseNumber<long long>(parts[2]);
  if (!number || !when || (parts[1] != "error" && parts[1] != "warning")) return std::nullopt;
  message.number = *number;
  message.kind = parts[1] == "error" ? ServiceMessage::Kind::kError : ServiceMessage::Kind::kWarning;
  message.when = Time(std::chrono::milliseconds(*when));
  message.text = Unescaped(rest);
  return message;
}

}  // namespace

std::filesystem::path ServiceStatusFile(const std::filesystem::path& folder) {
  return (folder.empty() ? SettingsFolder() : folder) / kServiceStatusFolder / kServiceStatusFileName;
}

std::string SerializeServiceStatus(const ServiceStatus& status) {
  const WorkerStatusSnapshot& s = status.snapshot;
  std::string text(kHeader);
  text += '\n';
  auto field = [&text](const char* key, const std::string& value) {
    text += key;
    text += '=';
    text += Escaped(value);
    text += '\n';
  };
  field("process", std::to_string(status.process_id));
  field("sequence", std::to_string(status.sequence));
  field("written", std::to_string(Milliseconds(status.written)));
  field("worker", StateName(status.worker_state));
  field("last_cycle", TimeText(s.last_cycle));
  field("consecutive_failed_cycles", std::to_string(s.consecutive_failed_cycles));
  field("next_attempt", TimeText(s.next_attempt));
  field("publishing_failing_since", TimeText(s.publishing_failing_since));
  field("last_error_time", TimeText(s.last_error_time));
  field("last_error", s.last_error);
  // Three cases are kept apart: connected, not connected, and not known, which is left empty.
  field("connected", s.connected ? (*s.connected ? "1" : "0") : "");
  field("last_pass", TimeText(s.last_pass));
  field("items_examined", std::to_string(s.items_examined));
  field("last_publication", TimeText(s.last_publication));
  field("products_published", std::to_string(s.products_published));
  field("pending_rows", s.pending_rows ? std::to_string(*s.pending_rows) : "");
  field("service_address", s.service_address);
  field("worker_refused", s.worker_refused);
  for (const ServiceMessage& message : status.messages) {
    // The whole line is escaped once here. The number, kind and time hold nothing to escape, so
    // ParseMessage can split them first and unescape only the text.
    field("message", std::to_string(message.number) +
                         (message.kind == ServiceMessage::Kind::kError ? " error " : " warning ") +
                         std::to_string(Milliseconds(message.when)) + " " + message.text);
  }
  text += kEnd;
  // This last line end is required: the reader refuses a text whose final line lacks one, even if
  // it says "end".
  text += '\n';
  return text;
}

std::optional<ServiceStatus> ParseServiceStatus(std::string_view text) {
  std::map<std::string, std::string, std::less<>> fields;
  std::vector<std::string> message_lines;
  bool header_seen = false;
  bool end_seen = false;
  while (!text.empty()) {
    const std::size_t line_end = text.find('\n');
    // A last line without its line end was cut short.
    if (line_end == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, line_end);
    text.remove_prefix(line_end + 1);
    // Accepts CRLF line ends as well. No value loses anything by it, since a carriage return of
    // its own was written as \r.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (end_seen) return std::nullopt;  // nothing follows the end
    if (!header_seen) {
      if (line != kHeader) return std::nullopt;
      header_seen = true;
      continue;
    }
    if (line == kEnd) {
      end_seen = true;
      continue;
    }
    // The first equals sign ends the key, so a value may contain others.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string key(line.substr(0, equals));
    // Values keep their escapes until here: a message's text is unescaped on its own.
    if (key == "message") {
      message_lines.emplace_back(line.substr(equals + 1));
    } else {
      // A repeated key keeps its last value, and a key that nobody asks for below is ignored.
      fields[key] = Unescaped(line.substr(equals + 1));
    }
  }
  if (!end_seen) return std::nullopt;

  FieldReader read(std::move(fields));
  ServiceStatus status;
  WorkerStatusSnapshot& s = status.snapshot;
  status.process_id = read.Count<unsigned long>("process");
  status.sequence = read.Count<std::uint64_t>("sequence");  // none from an earlier version
  const std::optional<Time> written = read.When("written");
  const std::string worker = read.Text("worker");
  // These two fields are mandatory, unlike the others: without a time of writing or a known worker
  // state there is no status.
  if (!written || (worker != "running" && worker != "pausing" && worker != "paused")) return std::nullopt;
  status.written = *written;
  status.worker_state = worker == "running"   ? WorkerControl::State::Running
                        : worker == "pausing" ? WorkerControl::State::Pausing
                                              : WorkerControl::State::Paused;
  s.last_cycle = read.When("last_cycle");
  s.consecutive_failed_cycles = read.Count<int>("consecutive_failed_cycles");
  s.next_attempt = read.When("next_attempt");
  s.publishing_failing_since = read.When("publishing_failing_since");
  s.last_error_time = read.When("last_error_time");
  s.last_error = read.Text("last_error");
  const std::string connected = read.Text("connected");
  if (!connected.empty()) s.connected = connected == "1";
  s.last_pass = read.When("last_pass");
  s.items_examined = read.Count<std::size_t>("items_examined");
  s.last_publication = read.When("last_publication");
  s.products_published = read.Count<std::size_t>("products_published");
  s.pending_rows = read.OptionalCount<std::size_t>("pending_rows");
  s.service_address = read.Text("service_address");
  s.worker_refused = read.Text("worker_refused");
  // Checked once, after the last field is read, because a failed conversion is remembered in the
  // reader and not reported at each call.
  if (!read.Ok()) return std::nullopt;
  for (const std::string& line : message_lines) {
    std::optional<ServiceMessage> message = ParseMessage(line);
    if (!message) return std::nullopt;
    status.messages.push_back(std::move(*message));
  }
  return status;
}

}  // namespace vigilato
