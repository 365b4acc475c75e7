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

// Replaces the content of an existing regular file; a missing one stays missing, and nothing
// but a regular file is ever cut. False when it was not rewritten whole.
bool RewriteExistingFile(const std::string& path, std::string_view content);

// open(2) of a path however long: one too long for one system call (ENAMETOOLONG) is opened
// from its folder, reached one step at a time. The descriptor, or -1 with errno set.
int OpenWholePath(const std::string& path, int flags);

}  // namespace ledgerix
