// The failure of a price-service operation: an HTTP status other than 200, a reply that cannot be read,
// or a transfer that did not complete. The message is what the monitor log shows.
#pragma once

#include <stdexcept>

namespace vigilato {

class AbastixError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vigilato
