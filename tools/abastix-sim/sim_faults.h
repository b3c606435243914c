// The faults the price-service simulator can put into its answers, and the choice of the fault that
// hits one request. Faults apply to the three service paths only, never to the simulator's own pages.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace vigilato {

struct SimFaults {
  int fixed_status = 0;              // answer every request with this status (0: answer normally)
  std::string location;              // Location header sent with a fixed or failing status
  double failure_share = 0.0;        // share of requests, 0 to 1, answered with failure_status
  int failure_status = 500;          // status of the requests picked by failure_share
  std::uint64_t seed = 1;            // seed of the picking of failure_share
  int delay_ms = 0;                  // wait before answering
  bool broken_body = false;          // status 200 with a body that is not JSON
  bool object_body = false;          // status 200 with an object where a list is expected
  std::size_t large_body_bytes = 0;  // status 200 with the normal list grown by this many bytes
  bool cut_body = false;             // status 200, then the connection closes halfway through the body

  friend bool operator==(const SimFaults&, const SimFaults&) = default;
};

// Missing members keep their defaults, so {} switches every fault off. Throws std::invalid_argument
// naming the member when a value has the wrong type or lies out of range.
SimFaults SimFaultsFromJson(const nlohmann::json& json);
nlohmann::json SimFaultsToJson(const SimFaults& faults);

// What one request gets.
enum class FaultKind { kNone, kStatus, kBrokenBody, kObjectBody, kLargeBody, kCutBody };

struct FaultDecision {
  FaultKind kind = FaultKind::kNone;
  int status = 200;
  std::string location;
  int delay_ms = 0;
  std::size_t large_body_bytes = 0;
};

// Holds the current faults and picks the fault of each request. The failing share is drawn from its own
// generator, reseeded whenever the faults are replaced, so a fixed seed gives the same sequence of picks.
// Safe to use from several threads.
class FaultPlan {
 public:
  explicit FaultPlan(SimFaults faults = {});

  void Replace(const SimFaults& faults);
  SimFaults Current() const;

  // The order of precedence: a fixed status, a failure of the share, a cut body, a broken body, an
  // object, a large body. The delay comes with every decision.
  FaultDecision Decide();

 private:
  double NextDraw();  // uniform in [0, 1), the same on every platform for a given seed

  mutable std::mutex lock_;
  SimFaults faults_;
  std::uint64_t random_state_ = 0;
};

}  // namespace vigilato
