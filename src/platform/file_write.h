#pragma once

#include <string>
#include <string_view>

namespace ledgerix {

// Writes all of bytes to the open descriptor, carrying on after a short write or a signal.
// False with errno set when a write fails; a write that takes nothing counts as failed (EIO),
// so a full device can never hold the caller in a loop.
bool WriteAll(int fd, std::string_view bytes);

// Makes an empty regular file that only its owner may read and write (0600), unless one is
// there already, which stays as it is. False with errno set when the name holds anything but
// a regular file (a link is never followed) or nothing can be made.
bool MakePrivateFile(const std::string& path);

}  // namespace ledgerix
