#pragma once

#include <sys/types.h>

#include <string>

namespace ledgerix::registry {

// One service per hive: an exclusive flock on a file beside the hive (its name with
// "-service.lock" added), taken by a service at its start and held until the process ends.
// The kernel lets go of it when the holder ends in any way, a crash or SIGKILL included, so
// a holder that is gone never keeps the next one out. The holder writes its process id into
// the file, for the message of a second one.
class ServiceLock {
  public:
    enum class Outcome {
        Held,         // this process holds it now, for the rest of its life
        HeldByOther,  // another process holds it; `holder` is its id, or 0 when unknown
        Unavailable,  // the file cannot be made or locked (a read-only place): go on without
    };

    static std::string PathFor(const std::string& hivePath);
    static Outcome Take(const std::string& hivePath, pid_t* holder = nullptr);
};

}  // namespace ledgerix::registry
