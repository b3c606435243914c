// Every database failure, carrying the server's message.
#pragma once

#include <stdexcept>
#include <string>

namespace vigilato {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  DatabaseError(const std::string& message, bool connection_lost)
      : std::runtime_error(message), connection_lost_(connection_lost) {}

  // The server ended the attachment (an administrator's delete from MON$ATTACHMENTS, a shutdown) or the
  // link to it broke: the connection is of no further use and must be opened anew.
  bool ConnectionLost() const { return connection_lost_; }

 private:
  bool connection_lost_ = false;
};

}  // namespace vigilato
