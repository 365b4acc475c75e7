#pragma once

#include <iosfwd>
#include <string>

#include "platform/services.h"

namespace ledgerix::startup {

struct RunOptions {
    bool dryRun = false;  // print each command instead of starting it
    // Where the started programs write, and where each start and skip is noted after
    // `logStamp` (the runner's own stdout and stderr when -1).
    int logFd = -1;
    std::string logStamp;
};

// Starts the command of every shortcut in the folder: each regular file whose name ends in
// ".lnk" (letter case aside), in byte order of the names; other files are passed over. A
// shortcut that cannot be used is skipped with one line on err and the others still start.
// The folder and each shortcut must belong to the user (or root) and must not be writable
// by others, since what they hold is run. Returns true when nothing was skipped.
bool RunStartupFolder(const std::string& folder, const RunOptions& options, std::ostream& out,
                      std::ostream& err);

// The whole runner: options, the folder from the hive (with the first-run set-up), the
// shortcuts. Returns the exit status: 0 when everything went, 1 otherwise.
int RunRunner(int argc, char** argv, std::ostream& out, std::ostream& err,
              const Services& services);

}  // namespace ledgerix::startup
