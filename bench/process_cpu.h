// Processor time of another process and the process listening on a loopback port, read from /proc, for
// the benchmark's figures of what watching a quiet station costs the program and the database server.
#pragma once

#include <optional>

namespace vigilato::bench {

// Seconds of processor time (user and system) the process has used so far; nothing when it is gone.
std::optional<double> ProcessCpuSeconds(int process_id);

// The id of the process that listens on the TCP port (IPv4 or IPv6); nothing when none does or it
// cannot be told.
std::optional<int> ListeningProcess(int port);

}  // namespace vigilato::bench
