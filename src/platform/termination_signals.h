// The system's requests to end the program from outside the desktop session (on POSIX systems:
// SIGTERM, SIGINT and SIGHUP, as sent at log-off, shutdown or by a service manager). Without a handler
// of the program's own, such a signal either kills it outright or, once the embedded database engine
// has put its handler in place, only shuts the engine down and leaves the program running without a
// database. The program turns them into an orderly end instead.
#pragma once

namespace vigilato {

// Installs the handlers (once) and returns a descriptor that becomes readable when one of the signals
// arrives, for the event loop to watch; -1 where the platform has no such signals (Windows ends a
// program through its session messages instead).
int WatchTerminationSignals();

// Reads what became readable on the descriptor, so it can signal again.
void AcknowledgeTerminationSignal(int descriptor);

}  // namespace vigilato
