/*
 * Turns the command line into the options the simulator is built with. Options that describe
 * faults are looked up in a table and collected in a JSON object, which SimFaultsFromJson checks
 * and converts once the loop is over; the other options are converted here and stored directly.
 * The converters insist that the whole text is a number, while the ranges of fault values are left
 * to the faults reader. Every error leaves as an exception, so a caller never gets half-read
 * options.
 */
#include "sim_arguments.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <stdexcept>

namespace vigilato {
namespace {

// Decides whether an option takes the next argument and which JSON type its value gets. The type
// matters because the faults reader refuses, for example, a text where it expects an integer.
enum class ValueKind { kFlag, kInteger, kNumber, kText };

// The member must be spelled as SimFaultsFromJson knows it, otherwise using the option ends in an
// "unknown member" error.
struct FaultOption {
  const char* member;  // the member of the faults object that the option sets
  ValueKind kind;
};

// Every fault option sets one member of the faults object, which then goes through the same checks as
// the faults posted to /sim/faults.
const std::map<std::string, FaultOption>& FaultOptions() {
  // Built on the first call and returned by reference, so the iterator from find() and the end()
  // it is compared with belong to the same map.
  static const std::map<std::string, FaultOption> options = {
      {"--status", {"fixedStatus", ValueKind::kInteger}},
      {"--location", {"location", ValueKind::kText}},
      {"--fail-share", {"failureShare", ValueKind::kNumber}},
      {"--fail-status", {"failureStatus", ValueKind::kInteger}},
      {"--seed", {"seed", ValueKind::kInteger}},
      {"--delay-ms", {"delayMs", ValueKind::kInteger}},
      {"--broken-body", {"brokenBody", ValueKind::kFlag}},
      {"--object-body", {"objectBody", ValueKind::kFlag}},
      {"--large-body", {"largeBodyBytes", ValueKind::kInteger}},
      {"--cut-body", {"cutBody", ValueKind::kFlag}},
  };
  return options;
}

// Marked noreturn because the converters below rely on it: nothing after a call to it runs, so a
// failed conversion cannot fall through to their return.
[[noreturn]] void BadValue(const std::string& option, const std::string& value) {
  throw std::invalid_argument("bad value for " + option + ": \"" + value + "\"");
}

// Takes plain decimal digits only. "12x" stops the conversion at the x, so `end` is not the end of
// the text and the value is refused; "-5", "+5", " 5" and an empty text are refused too, as is a
// number of 2^64 or more, which from_chars reports as an error.
std::uint64_t ToUnsigned(const std::string& option, const std::string& value) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (value.empty() || error != std::errc() || end != value.data() + value.size()) BadValue(option, value);
  return number;
}

// from_chars expects a point whatever the locale: "0.3" is read, while "0,3" stops at the comma
// and is refused. It also accepts "nan" and "inf", which are turned away later by the range check
// on the failure share.
double ToNumber(const std::string& option, const std::string& value) {
  double number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (value.empty() || error != std::errc() || end != value.data() + value.size()) BadValue(option, value);
  return number;
}

// The range is checked on the 64-bit value, before the cast to int could change it: 65535 passes
// and 65536 is refused. 0 is allowed and asks for any free port.
int ToPort(const std::string& option, const std::string& value) {
  const std::uint64_t port = ToUnsigned(option, value);
  if (port > 65535) BadValue(option, value);
  return static_cast<int>(port);
}

std::size_t ToSize(const std::string& option, const std::string& value) {
  return static_cast<std::size_t>(ToUnsigned(option, value));
}

}  // namespace

// An option given twice keeps its last value, as each one overwrites its field or member. Reading
// goes on after --help, so an unknown option beside it still throws instead of showing the help.
SimArguments ParseSimArguments(const std::vector<std::string>& arguments) {
  SimArguments parsed;
  // Starts as an empty object rather than null: without any fault option nothing is added to it,
  // and SimFaultsFromJson refuses anything that is not an object.
  nlohmann::json faults = nlohmann::json::object();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // Refers to the element and not to the position, so it still names the option once ++i has
    // moved on to the value.
    const std::string& option = arguments[i];
    if (option == "--help" || option == "-h") {
      parsed.show_help = true;
      continue;
    }
    const auto fault = FaultOptions().find(option);
    const bool known = fault != FaultOptions().end() || option == "--port" || option == "--max-requests" ||
                       option == "--max-body-bytes" || option == "--expect-token" ||
                       option == "--expect-company";
    // Tested before the missing value, so a misspelt option at the end of the line is reported as
    // unknown and not as lacking a value.
    if (!known) throw std::invalid_argument("unknown option " + option);
    // Only fault options can be flags; the others all take a value. The first half of the test
    // also keeps end() from being dereferenced.
    const bool takes_value = fault == FaultOptions().end() || fault->second.kind != ValueKind::kFlag;
    // Guards every ++i below. With "--port" as the only argument, i + 1 is 1 and the size is 1, so
    // it throws. The value itself is taken as it stands, even when it looks like an option:
    // "--location --seed" sets the location to "--seed".
    if (takes_value && i + 1 >= arguments.size()) throw std::invalid_argument(option + " needs a value");
    if (option == "--port") {
      parsed.options.port = ToPort(option, arguments[++i]);
    } else if (option == "--max-requests") {
      parsed.options.limits.max_requests = ToSize(option, arguments[++i]);
    } else if (option == "--max-body-bytes") {
      parsed.options.limits.max_body_bytes = ToSize(option, arguments[++i]);
    } else if (option == "--expect-token") {
      parsed.options.expected.token = arguments[++i];
    } else if (option == "--expect-company") {
      parsed.options.expected.company = arguments[++i];
    } else if (fault->second.kind == ValueKind::kFlag) {
      // From this branch on `fault` must be a real entry. That holds because every other known
      // option has been handled above; a new option that is not a fault needs its own branch there
      // as well as its place in `known`, or end() would be dereferenced here.
      faults[fault->second.member] = true;
    } else if (fault->second.kind == ValueKind::kInteger) {
      // Stored as an unsigned JSON number, so a seed keeps the full range up to 2^64 - 1.
      faults[fault->second.member] = ToUnsigned(option, arguments[++i]);
    } else if (fault->second.kind == ValueKind::kNumber) {
      faults[fault->second.member] = ToNumber(option, arguments[++i]);
    } else {
      // Only kText is left here, so the argument goes in unchanged as a JSON string.
      faults[fault->second.member] = arguments[++i];
    }
  }
  // Runs even when no fault option was given, as an empty object yields the defaults. Its errors
  // name the JSON member and not the option: "--status 700" is reported as a bad "fixedStatus".
  parsed.options.faults = SimFaultsFromJson(faults);
  return parsed;
}

// The option names and defaults are written out by hand, so a change to the table, the parser or a
// default has to be repeated here.
std::string SimUsage() {
  return "usage: abastix-sim [options]\n"
         "A stand-in for the Abastix price service on 127.0.0.1. Prints the address it listens on;\n"
         "the page at that address shows the latest price of every product received.\n"
         "\n"
         "  --port N             port to listen on (default 0: any free port)\n"
         "  --status N           answer every service request with status N (200 to 599)\n"
         "  --location URL       Location header sent with --status or --fail-status (redirects)\n"
         "  --fail-share F       answer a share F (0 to 1) of the requests with --fail-status\n"
         "  --fail-status N      status of the requests picked by --fail-share (default 500)\n"
         "  --seed N             seed of the picking of --fail-share (default 1)\n"
         "  --delay-ms N         wait N milliseconds before answering\n"
         "  --broken-body        answer 200 with a body that is not JSON\n"
         "  --object-body        answer 200 with an object instead of a list\n"
         "  --large-body N       answer 200 with the normal list grown by N bytes\n"
         "  --cut-body           answer 200 and close the connection halfway through the body\n"
         "  --expect-token T     refuse product lists whose tokenIntegracao is not T (401)\n"
         "  --expect-company C   refuse product lists whose codigoEmpresa is not C (403)\n"
         "  --max-requests N     requests kept for /sim/requests (default 1000)\n"
         "  --max-body-bytes N   bytes kept of each request body (default 1048576)\n"
         "  --help               this text\n"
         "\n"
         "Faults can be changed while running: POST a JSON object to /sim/faults, for example\n"
         "{\"fixedStatus\": 500} or {\"failureShare\": 0.3, \"seed\": 7}; {} switches them all off.\n"
         "GET /sim/state shows what was received; POST /sim/reset forgets it.\n"
         "\n"
         "Checking a station: start abastix-sim with --port N and --expect-token and --expect-company\n"
         "set to the values the station should send. At the station, note the current value of host\n"
         "parameter 20011, then set 20011 to \"Outros\" (written exactly so) and 20008 to the simulator's\n"
         "address without a final \"/\" (for example http://127.0.0.1:N). The page then shows the token\n"
         "(last four characters only) and company code of the latest product lists and whether they\n"
         "match. To point the station back at the real service, restore 20011 to its earlier value (for\n"
         "example empty).\n";
}

}  // namespace vigilato
