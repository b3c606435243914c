// The simulator's faults: reading them from JSON (the control path and the command line share it) and
// the picking of the faults of each request.
#include "sim_faults.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim_arguments.h"
#include "support/sim_faults_builder.h"

namespace vigilato {
namespace {

using nlohmann::json;

// Follows a set of faults from its two sources, JSON and the command line, to the decision a
// FaultPlan makes for a request. Both sources must yield equal SimFaults for equal settings and
// refuse bad input with std::invalid_argument. A plan holds the current faults and the state of
// its seeded picks; Decide() advances that state and Replace() starts it again. The tests need no
// server, since they compare plain values.
TEST(SimFaultsJsonTest, EmptyObjectSwitchesEveryFaultOff) {
  EXPECT_EQ(SimFaultsFromJson(json::object()), SimFaults{});
}

TEST(SimFaultsJsonTest, EveryMemberRoundTrips) {
  // The seed is 2^64 - 1, which neither a signed 64-bit integer nor a double can hold exactly, so
  // a conversion through either would break the comparison. The share 0.25 is exact in binary and
  // can be compared with ==.
  const SimFaults faults{.fixed_status = 301,
                         .location = "http://127.0.0.1:9/x",
                         .failure_share = 0.25,
                         .failure_status = 429,
                         .seed = 18446744073709551615ULL,
                         .delay_ms = 250,
                         .broken_body = true,
                         .object_body = true,
                         .large_body_bytes = 1 << 20,
                         .cut_body = true};
  EXPECT_EQ(SimFaultsFromJson(SimFaultsToJson(faults)), faults);
  // The way through text matters on its own: the parser stores non-negative whole numbers as
  // unsigned, while values built in code may be signed, and reading has to accept both.
  EXPECT_EQ(SimFaultsFromJson(json::parse(SimFaultsToJson(faults).dump())), faults);
}

TEST(SimFaultsJsonTest, RefusesWrongTypesRangesAndUnknownMembers) {
  // Several entries sit at an edge. 199 and 600 are on either side of the accepted statuses;
  // 18446744073709551615 as a delay would turn into -1 if cast to a signed 64-bit number; 1e6 is a
  // whole number but is parsed as floating point; 1 is not a boolean; and "fixedstatus" differs
  // from the known member in case alone.
  const std::vector<std::string> refused = {
      "[]",
      R"({"fixedStatus": "500"})",
      R"({"fixedStatus": 199})",
      R"({"fixedStatus": 600})",
      R"({"fixedStatus": 500.5})",
      R"({"failureStatus": 0})",
      R"({"failureShare": -0.1})",
      R"({"failureShare": 1.01})",
      R"({"failureShare": "half"})",
      R"({"seed": -1})",
      R"({"delayMs": -5})",
      R"({"delayMs": 18446744073709551615})",
      R"({"brokenBody": 1})",
      R"({"location": 5})",
      R"({"largeBodyBytes": 1e6})",
      R"({"fixedstatus": 500})",
  };
  for (const std::string& text : refused) {
    EXPECT_THROW(SimFaultsFromJson(json::parse(text)), std::invalid_argument) << text;
  }
}

TEST(FaultPlanTest, PrecedenceOfTheFaults) {
  struct Case {
    SimFaults faults;
    FaultKind kind;
    int status;
  };
  // Each combined case sets several faults at once and names the one that wins. A fixed status
  // beats the failure share and a cut body, the failure share beats a broken body, a cut body
  // beats a broken or object body, a broken body beats an object or large one, and an object body
  // beats a large one. The body faults keep status 200.
  const std::vector<Case> cases = {
      {{}, FaultKind::kNone, 200},
      {FaultsWith([](SimFaults& f) {
         f.fixed_status = 404;
         f.failure_share = 1.0;
         f.cut_body = true;
       }),
       FaultKind::kStatus, 404},
      {FaultsWith([](SimFaults& f) {
         // A share of 1.0 picks each request, so the result does not depend on the seed.
         f.failure_share = 1.0;
         f.failure_status = 502;
         f.broken_body = true;
       }),
       FaultKind::kStatus, 502},
      {FaultsWith([](SimFaults& f) {
         f.broken_body = true;
         f.object_body = true;
         f.cut_body = true;
       }),
       FaultKind::kCutBody, 200},
      {FaultsWith([](SimFaults& f) {
         f.broken_body = true;
         f.object_body = true;
         f.large_body_bytes = 5;
       }),
       FaultKind::kBrokenBody, 200},
      {FaultsWith([](SimFaults& f) {
         f.object_body = true;
         f.large_body_bytes = 5;
       }),
       FaultKind::kObjectBody, 200},
      {FaultsWith([](SimFaults& f) { f.large_body_bytes = 5; }), FaultKind::kLargeBody, 200},
  };
  for (const Case& test : cases) {
    FaultPlan plan(test.faults);
    const FaultDecision decision = plan.Decide();
    EXPECT_EQ(decision.kind, test.kind) << SimFaultsToJson(test.faults).dump();
    EXPECT_EQ(decision.status, test.status) << SimFaultsToJson(test.faults).dump();
  }
}

// Consumes count decisions of the plan, so a second call continues where the first stopped. A
// status fault means "picked" only while no fixed status is set, because that gives the same kind.
std::vector<bool> Picks(FaultPlan& plan, int count) {
  std::vector<bool> picks;
  for (int i = 0; i < count; ++i) picks.push_back(plan.Decide().kind == FaultKind::kStatus);
  return picks;
}

TEST(FaultPlanTest, ReplacingTheFaultsRestartsThePicksOfTheSeed) {
  FaultPlan plan(FaultsWith([](SimFaults& f) {
    f.failure_share = 0.3;
    f.seed = 7;
  }));
  const std::vector<bool> first = Picks(plan, 200);
  // The plan has already made 200 decisions. The new faults equal the old ones, yet the sequence
  // must begin again instead of going on with decision 201.
  plan.Replace(FaultsWith([](SimFaults& f) {
    f.failure_share = 0.3;
    f.seed = 7;
  }));
  EXPECT_EQ(Picks(plan, 200), first);
  const auto picked = std::count(first.begin(), first.end(), true);
  // A share of 0.3 over 200 requests gives about 60 picks. The bounds leave 30 on either side, so
  // they check the share roughly without tying the test to one generator.
  EXPECT_GT(picked, 30);
  EXPECT_LT(picked, 90);
}

TEST(FaultPlanTest, DelayAndLocationComeWithEveryDecision) {
  FaultPlan plan(FaultsWith([](SimFaults& f) {
    f.fixed_status = 307;
    f.location = "http://x/";
    f.delay_ms = 40;
  }));
  const FaultDecision decision = plan.Decide();
  EXPECT_EQ(decision.delay_ms, 40);
  EXPECT_EQ(decision.location, "http://x/");
  // Now no fault is left but the delay, and the decision must still carry it: a delay applies to
  // ordinary answers too.
  plan.Replace(FaultsWith([](SimFaults& f) { f.delay_ms = 40; }));
  EXPECT_EQ(plan.Decide().delay_ms, 40);
  EXPECT_EQ(plan.Current(), FaultsWith([](SimFaults& f) { f.delay_ms = 40; }));
}

TEST(SimArgumentsTest, OptionsSetThePortLimitsAndFaults) {
  const SimArguments parsed = ParseSimArguments({"--port",
                                                 "8099",
                                                 "--status",
                                                 "301",
                                                 "--location",
                                                 "http://x/",
                                                 "--fail-share",
                                                 "0.5",
                                                 "--fail-status",
                                                 "429",
                                                 "--seed",
                                                 "9",
                                                 "--delay-ms",
                                                 "20",
                                                 "--broken-body",
                                                 "--object-body",
                                                 "--large-body",
                                                 "1000",
                                                 "--cut-body",
                                                 "--max-requests",
                                                 "5",
                                                 "--max-body-bytes",
                                                 "64"});
  EXPECT_FALSE(parsed.show_help);
  EXPECT_EQ(parsed.options.port, 8099);
  EXPECT_EQ(parsed.options.limits.max_requests, 5u);
  EXPECT_EQ(parsed.options.limits.max_body_bytes, 64u);
  // The command line must give the same struct as setting the members directly, even for faults
  // that exclude each other: which one wins is left to the plan.
  EXPECT_EQ(parsed.options.faults, (FaultsWith([](SimFaults& f) {
              f.fixed_status = 301;
              f.location = "http://x/";
              f.failure_share = 0.5;
              f.failure_status = 429;
              f.seed = 9;
              f.delay_ms = 20;
              f.broken_body = true;
              f.object_body = true;
              f.large_body_bytes = 1000;
              f.cut_body = true;
            })));
  EXPECT_EQ(ParseSimArguments({}).options.faults, SimFaults{});
  EXPECT_EQ(ParseSimArguments({}).options.port, 0);
  EXPECT_TRUE(ParseSimArguments({"--help"}).show_help);
}

TEST(SimArgumentsTest, BadCommandLinesAreRefused) {
  // The values reach the same limits as in JSON, such as a share of at most 1, and must be read to
  // their end: "1.5" is no delay of 1. 70000 is above the highest port, 65535, and a bare "8080"
  // is refused because a port needs its option.
  const std::vector<std::vector<std::string>> refused = {
      {"--port"},
      {"--port", "x"},
      {"--port", "70000"},
      {"--port", "-1"},
      {"--status", "99"},
      {"--fail-share", "2"},
      {"--fail-share", "a"},
      {"--delay-ms", "1.5"},
      {"--verbose"},
      {"8080"},
  };
  for (const auto& arguments : refused) {
    EXPECT_THROW(ParseSimArguments(arguments), std::invalid_argument) << arguments.front();
  }
}

TEST(SimArgumentsTest, MessagesNameWhatIsWrong) {
  auto message = [](const std::vector<std::string>& arguments) {
    try {
      ParseSimArguments(arguments);
    } catch (const std::invalid_argument& error) {
      return std::string(error.what());
    }
    // Reached when nothing was thrown, so a wrongly accepted command line shows up as a readable
    // mismatch of texts.
    return std::string("(accepted)");
  };
  EXPECT_EQ(message({"--verbose"}), "unknown option --verbose");
  EXPECT_EQ(message({"--port"}), "--port needs a value");
  EXPECT_EQ(message({"--port", "x"}), "bad value for --port: \"x\"");
}

}  // namespace
}  // namespace vigilato
