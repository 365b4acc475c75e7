#pragma once

#include <string>
#include <vector>

namespace ledgerix::startup {

// Where a shortcut's program is: a full path is taken as it is; a bare name is looked for in
// the folders of $PATH (full paths only; /usr/local/bin:/usr/bin:/bin when PATH is unset). A
// relative path with a "/" is refused, since it would depend on where the runner happened to
// start. Returns the executable's path, or "" with the reason in error.
std::string FindProgram(const std::string& program, std::string& error);

// Starts the program in the background and does not wait for it: a session of its own
// (setsid), stdin from /dev/null, stdout and stderr to `outputFd` (shared with the runner when
// it is -1), the runner's environment, default signal handling and an empty signal mask. No
// shell takes part. Returns false with the reason in error when it could not be started.
bool StartDetached(const std::string& path, const std::vector<std::string>& argv, int outputFd,
                   std::string& error);

}  // namespace ledgerix::startup
