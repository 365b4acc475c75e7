#pragma once

#include <string>

#include "platform/services.h"

namespace ledgerix::ussd {

// The one poller (ledgerix-ussd --every) of a hive, as there is one service of a hive: it
// holds an exclusive flock on a file beside the hive (its name with "-ussd-every.pid"
// added), which holds its process id, for as long as it runs. The kernel lets go of the lock
// however the poller ends, so a poller that is gone never looks alive.
std::string PollerLockPath();

// Takes the lock for the rest of the process's life; a poller that holds it is asked to end
// first (SIGTERM) and waited for, a few seconds at most. False, with the reason, when the
// lock cannot be had.
bool BecomeThePoller(const Services& services, std::string& why);

// Ends the running poller, if any (SIGTERM), and waits a few seconds for it to let go.
// False, with the reason, when one runs and does not end.
bool EndThePoller(const Services& services, std::string& why);

}  // namespace ledgerix::ussd
