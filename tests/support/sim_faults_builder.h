// Builds simulator faults in one expression: FaultsWith([](SimFaults& f) { f.cut_body = true; }).
#pragma once

#include "sim_faults.h"

namespace vigilato {

template <typename Change>
SimFaults FaultsWith(Change change) {
  SimFaults faults;
  change(faults);
  return faults;
}

}  // namespace vigilato
