#include "platform/termination_signals.h"

namespace vigilato {

// Windows has no such signals: a desktop program learns of log-off and shutdown through its session
// messages, a console program through its console control handler (console_termination.h).
int WatchTerminationSignals() { return -1; }
void AcknowledgeTerminationSignal(int) {}

}  // namespace vigilato
