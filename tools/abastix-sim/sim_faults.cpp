/*
 * Reads and writes the simulator's faults as JSON and picks the fault that hits each request.
 * SimFaultsFromJson turns an object into checked SimFaults, which a FaultPlan then holds together
 * with the state of its random generator. Decide reads both under one lock and advances the
 * generator, so the sequence of picks follows the order in which requests reach it. Replace swaps
 * the faults and restarts the sequence from their seed.
 */
#include "sim_faults.h"

#include <limits>
#include <set>
#include <stdexcept>

namespace vigilato {
namespace {

// The reader and the writer below share these names. The option table of the command line and the
// script of the status page spell the same names on their own, so a renamed member has to be
// changed there too.
constexpr const char* kFixedStatus = "fixedStatus";
constexpr const char* kLocation = "location";
constexpr const char* kFailureShare = "failureShare";
constexpr const char* kFailureStatus = "failureStatus";
constexpr const char* kSeed = "seed";
constexpr const char* kDelayMs = "delayMs";
constexpr const char* kBrokenBody = "brokenBody";
constexpr const char* kObjectBody = "objectBody";
constexpr const char* kLargeBodyBytes = "largeBodyBytes";
constexpr const char* kCutBody = "cutBody";

// Every error about a single member goes through here, so the message always names the member at
// fault.
[[noreturn]] void RejectMember(const std::string& name, const std::string& why) {
  throw std::invalid_argument("fault member \"" + name + "\": " + why);
}

// Both bounds are included. The member must be present, and `high` must not be negative because it
// is cast to unsigned. A number written as 500.0 is a floating-point value in JSON and is refused.
std::int64_t ReadInteger(const nlohmann::json& json, const char* name, std::int64_t low, std::int64_t high) {
  const nlohmann::json& value = json.at(name);
  if (!value.is_number_integer()) RejectMember(name, "expected an integer");
  // An unsigned value above the signed range must be turned away before it is read as signed.
  const bool in_range =
      !(value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high)) &&
      value.get<std::int64_t>() >= low && value.get<std::int64_t>() <= high;
  if (!in_range) {
    RejectMember(name, "expected a value from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return value.get<std::int64_t>();
}

// 0 is let through only where it means "off", as for fixedStatus; failureStatus has no such
// meaning and must be a status from 200 to 599.
int ReadStatus(const nlohmann::json& json, const char* name, bool zero_allowed) {
  if (zero_allowed && json.at(name) == 0) return 0;
  return static_cast<int>(ReadInteger(json, name, 200, 599));
}

bool ReadBool(const nlohmann::json& json, const char* name) {
  const nlohmann::json& value = json.at(name);
  if (!value.is_boolean()) RejectMember(name, "expected true or false");
  return value.get<bool>();
}

// splitmix64: a small generator whose output is fixed by its definition, unlike the standard
// distributions, whose results may differ between standard libraries.
std::uint64_t SplitMix64(std::uint64_t& state) {
  // The state only moves on by a constant, wrapping at 2^64 as unsigned arithmetic does; the
  // mixing below works on the copy in z and must not be written back, or the sequence would
  // change.
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

// The values are gathered in a local object, so when one of them is refused the exception leaves
// the faults in force untouched.
SimFaults SimFaultsFromJson(const nlohmann::json& json) {
  if (!json.is_object()) throw std::invalid_argument("the faults must be a JSON object");
  static const std::set<std::string> known = {kFixedStatus,    kLocation, kFailureShare, kFailureStatus,
                                              kSeed,           kDelayMs,  kBrokenBody,   kObjectBody,
                                              kLargeBodyBytes, kCutBody};
  // Unknown names are refused so that a misspelt fault is reported instead of being silently left
  // at its default. A new member has to be added to `known` as well as read below.
  for (const auto& item : json.items()) {
    if (!known.contains(item.key())) RejectMember(item.key(), "unknown member");
  }
  SimFaults faults;
  if (json.contains(kFixedStatus)) faults.fixed_status = ReadStatus(json, kFixedStatus, true);
  if (json.contains(kLocation)) {
    if (!json.at(kLocation).is_string()) RejectMember(kLocation, "expected a text");
    faults.location = json.at(kLocation).get<std::string>();
  }
  if (json.contains(kFailureShare)) {
    const nlohmann::json& share = json.at(kFailureShare);
    if (!share.is_number()) RejectMember(kFailureShare, "expected a number");
    faults.failure_share = share.get<double>();
    // Written as a negated range on purpose: NaN makes both comparisons false and is therefore
    // refused, while a test for `< 0 || > 1` would let it pass.
    if (!(faults.failure_share >= 0.0 && faults.failure_share <= 1.0)) {
      RejectMember(kFailureShare, "expected a value from 0 to 1");
    }
  }
  if (json.contains(kFailureStatus)) faults.failure_status = ReadStatus(json, kFailureStatus, false);
  if (json.contains(kSeed)) {
    const nlohmann::json& seed = json.at(kSeed);
    // ReadInteger is not used because its signed result would end at 2^63 - 1, and a seed may use
    // all 64 bits. A non-negative integer can also be stored as signed when the JSON was built in
    // code, hence the second half of the test.
    if (!seed.is_number_integer() || (!seed.is_number_unsigned() && seed.get<std::int64_t>() < 0)) {
      RejectMember(kSeed, "expected a non-negative integer");
    }
    faults.seed = seed.get<std::uint64_t>();
  }
  if (json.contains(kDelayMs)) {
    // At most one hour (3,600,000 ms), which fits an int, so the cast loses nothing.
    faults.delay_ms = static_cast<int>(ReadInteger(json, kDelayMs, 0, 3'600'000));
  }
  if (json.contains(kBrokenBody)) faults.broken_body = ReadBool(json, kBrokenBody);
  if (json.contains(kObjectBody)) faults.object_body = ReadBool(json, kObjectBody);
  if (json.contains(kLargeBodyBytes)) {
    // The upper limit is 512 MiB, 536,870,912 bytes.
    faults.large_body_bytes = static_cast<std::size_t>(ReadInteger(json, kLargeBodyBytes, 0, 512LL << 20));
  }
  if (json.contains(kCutBody)) faults.cut_body = ReadBool(json, kCutBody);
  return faults;
}

// Writes every member, those at their defaults too, so an object from here that is posted back
// restores the same faults in full.
nlohmann::json SimFaultsToJson(const SimFaults& faults) {
  return nlohmann::json{{kFixedStatus, faults.fixed_status},
                        {kLocation, faults.location},
                        {kFailureShare, faults.failure_share},
                        {kFailureStatus, faults.failure_status},
                        {kSeed, faults.seed},
                        {kDelayMs, faults.delay_ms},
                        {kBrokenBody, faults.broken_body},
                        {kObjectBody, faults.object_body},
                        {kLargeBodyBytes, faults.large_body_bytes},
                        {kCutBody, faults.cut_body}};
}

// Goes through Replace so that the generator starts from the seed and not from the 0 that
// random_state_ is initialized with.
FaultPlan::FaultPlan(SimFaults faults) { Replace(faults); }

// Faults and generator state change under one lock, so no request is decided with new faults and
// an old sequence. Setting the same faults again also restarts the sequence.
void FaultPlan::Replace(const SimFaults& faults) {
  std::lock_guard guard(lock_);
  faults_ = faults;
  random_state_ = faults.seed;
}

// Returns a copy, because a reference would be read after the lock is released.
SimFaults FaultPlan::Current() const {
  std::lock_guard guard(lock_);
  return faults_;
}

// The caller must hold lock_, since this advances random_state_. It cannot take the lock itself:
// std::mutex is not recursive and Decide already holds it.
double FaultPlan::NextDraw() {
  constexpr double kTwoToMinus53 = 1.0 / 9007199254740992.0;
  // The shift keeps the top 53 bits, which a double holds exactly, and the factor is 2^-53. The
  // largest result is (2^53 - 1) / 2^53, still below 1, so a share of 1.0 picks every request.
  return static_cast<double>(SplitMix64(random_state_) >> 11) * kTwoToMinus53;
}

FaultDecision FaultPlan::Decide() {
  std::lock_guard guard(lock_);
  FaultDecision decision;
  decision.delay_ms = faults_.delay_ms;
  decision.location = faults_.location;
  // Drawn for every request while a share is set, so the picks depend only on the seed and the order
  // of the requests, not on the other faults.
  const bool picked = faults_.failure_share > 0.0 && NextDraw() < faults_.failure_share;
  // The first match wins, and a request that is not picked falls through to the body faults. With
  // a share of 0.3 and cut_body set, a draw of 0.25 gets the failure status, while a draw of 0.45
  // gets the cut body. If nothing matches, the decision keeps its defaults: kNone with status 200.
  if (faults_.fixed_status != 0) {
    decision.kind = FaultKind::kStatus;
    decision.status = faults_.fixed_status;
  } else if (picked) {
    decision.kind = FaultKind::kStatus;
    decision.status = faults_.failure_status;
  } else if (faults_.cut_body) {
    decision.kind = FaultKind::kCutBody;
  } else if (faults_.broken_body) {
    decision.kind = FaultKind::kBrokenBody;
  } else if (faults_.object_body) {
    decision.kind = FaultKind::kObjectBody;
  } else if (faults_.large_body_bytes > 0) {
    decision.kind = FaultKind::kLargeBody;
    // Filled in only for this kind; for every other kind the size stays 0.
    decision.large_body_bytes = faults_.large_body_bytes;
  }
  return decision;
}

}  // namespace vigilato
