#pragma once

#include <sys/types.h>

#include <string>

namespace ledgerix {

// An exclusive flock on `folder` and one on `file` in it (made 0600 where missing, never
// through a link, nothing but a regular file), held until the process ends: their
// descriptors are never closed. The kernel lets go of them when the holder ends in any way,
// so a holder that is gone never keeps the next one out. The folder's lock stays whatever
// becomes of the file; the file holds the holder's process id, for another's message. On a
// file system that cannot lock a folder the file's lock guards alone, and in a folder this
// process may not write the folder's lock does.
enum class LifelongLock {
    Held,         // this process holds it now
    HeldByOther,  // `holder` is the other's id, or 0 when unknown
    Unavailable,  // `reason` says why
};
LifelongLock TakeLifelongLock(const std::string& folder, const std::string& file, pid_t* holder,
                              std::string* reason);

}  // namespace ledgerix
