// The requests to end a console program: Ctrl+C and Ctrl+Break, the console window closed, log-off and
// shutdown on Windows (through a console control handler); SIGINT, SIGTERM and SIGHUP on POSIX systems.
// Once caught, a request no longer ends the process on the spot: the program sees it here and ends in
// order (the worker finishes its step, the database is let go, the logs are complete).
#pragma once

#include <chrono>

namespace vigilato {

// Installs the handler; later calls do nothing.
void CatchConsoleTermination();

// Waits up to `timeout` for a request; true when one has come (now or before).
bool WaitForConsoleTermination(std::chrono::milliseconds timeout);

// Tells the handler that the orderly end is done. Windows ends the process as soon as the handler of a
// close, log-off or shutdown returns, so that handler holds on until this is called (within the few
// seconds the system allows).
void ConsoleTerminationDone();

}  // namespace vigilato
