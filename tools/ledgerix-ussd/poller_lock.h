#pragma once

#include <string>

#include "platform/sleeper.h"

namespace ledgerix::ussd {

// The one poller (ledgerix-ussd --every) of a hive, as there is one service of a hive: it
// holds an exclusive record lock (fcntl F_SETLK) on a file beside the hive (its name with
// "-ussd-every.pid" added), which holds its process id, for as long as it runs. The kernel
// lets go of the lock however the poller ends, so a poller that is gone never looks alive,
// and it names the holder (F_GETLK): the id in the file is for people, never the one that
// is signalled, since it may be stale or anyone's.
std::string PollerLockPath(const std::string& hive);

// The value a poller's SIGTERM carries (sigqueue's) when a newer poller takes over.
inline constexpr int kTakeOverValue = 0x55534444;

// Takes the lock for the rest of the process's life. A poller that holds it, once known
// for this user's ledgerix-ussd, is asked to end (SIGTERM with kTakeOverValue) and waited
// for, a few seconds at most: the newest poller is the one that runs. False, with the
// reason, when the lock cannot be had or its holder is no ledgerix-ussd of this user.
bool BecomeThePoller(const std::string& hive, Sleeper& sleeper, std::string& why);

// Ends the running poller, if any (a plain SIGTERM), and waits a few seconds for it to let
// go. False, with the reason, when one runs and does not end, or the lock's holder is no
// ledgerix-ussd of this user.
bool EndThePoller(const std::string& hive, Sleeper& sleeper, std::string& why);

}  // namespace ledgerix::ussd
