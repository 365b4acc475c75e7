/*
 * Turns a hive's path into the folder and file to lock, makes the folder where it is missing, and
 * maps TakeLifelongLock's answer to an Outcome.
 */
#include "registry/service_lock.h"

#include <string>

#include "platform/lifelong_lock.h"
#include "platform/paths.h"

namespace ledgerix::registry {

std::string ServiceLock::PathFor(const std::string& hivePath) {
    return hivePath + "-service.lock";
}

ServiceLock::Outcome ServiceLock::Take(const std::string& hivePath, pid_t* holder,
                                       std::string* reason) {
    // Cleared first, so an early return leaves 0 and not the caller's old value.
    if (holder != nullptr) *holder = 0;
    if (hivePath.empty() || hivePath.find('\0') != std::string::npos) {
        if (reason != nullptr) *reason = "no place for the hive";
        return Outcome::Unavailable;
    }
    const std::string path = PathFor(hivePath);
    // For "/a/r.db" the lock file is "/a/r.db-service.lock", so this is the hive's own folder,
    // "/a".
    const std::string folder = ParentOf(path);
    if (!MakeFolders(folder)) {
        if (reason != nullptr) *reason = "cannot make the folder " + folder;
        return Outcome::Unavailable;
    }
    switch (TakeLifelongLock(folder, path, holder, reason)) {
        case LifelongLock::Held:
            return Outcome::Held;
        case LifelongLock::HeldByOther:
            return Outcome::HeldByOther;
        case LifelongLock::Unavailable:
            break;
    }
    // A result outside the listed cases also ends here, so it never counts as held.
    return Outcome::Unavailable;
}

}  // namespace ledgerix::registry
