#pragma once

#include <sys/types.h>

namespace ledgerix::ussd {

// SIGTERM and SIGINT reach the event loop through a pipe, so that the loop ends between two
// steps: never inside the log's write. Catches them (and unblocks them, should a starter
// have left them blocked); false when that cannot be done.
bool CatchStopSignals();

// The pipe's end to read: readable once a stop signal came.
int StopSignalFd();

// The newer poller that asked this one to end (a SIGTERM carrying kTakeOverValue), for the
// line that says which one runs; 0 when none did.
pid_t TakenOverBy();

}  // namespace ledgerix::ussd
