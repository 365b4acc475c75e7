#pragma once

#include <sys/types.h>

#include <string>

namespace ledgerix::registry {

// One service per hive. A service takes, at its start, an exclusive flock on the hive's
// folder and one on a file beside the hive (its name with "-service.lock" added), and holds
// both until the process ends. The kernel lets go of them when the holder ends in any way, a
// crash or SIGKILL included, so a holder that is gone never keeps the next one out. The lock
// on the folder stays whatever becomes of the file (deleted, replaced); the file holds the
// holder's process id, for the message of a second one.
class ServiceLock {
  public:
    enum class Outcome {
        Held,         // this process holds it now, for the rest of its life
        HeldByOther,  // another process holds it; `holder` is its id, or 0 when unknown
        Unavailable,  // it cannot be taken; `reason` says why. The service must not run.
    };

    static std::string PathFor(const std::string& hivePath);
    static Outcome Take(const std::string& hivePath, pid_t* holder = nullptr,
                        std::string* reason = nullptr);
};

}  // namespace ledgerix::registry
