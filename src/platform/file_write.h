#pragma once

#include <string_view>

namespace ledgerix {

// Writes all of bytes to the open descriptor, carrying on after a short write or a signal.
// False with errno set when a write fails; a write that takes nothing counts as failed (EIO),
// so a full device can never hold the caller in a loop.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace ledgerix
