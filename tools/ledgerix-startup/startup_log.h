#pragma once

#include <cstdint>
#include <string>

namespace ledgerix::startup {

// The log that the programs started at login write to (their stdout and stderr) and in which
// the runner notes what it started or skipped: $XDG_STATE_HOME/ledgerix/startup.log
// (~/.local/state/ledgerix/startup.log). "" without a home folder.
std::string StartupLogPath();

// A log past this size at the runner's start becomes startup.log.old (the one before that
// goes), so that a program that fails at every login cannot fill the disk.
inline constexpr std::int64_t kMaxStartupLogBytes = 1024 * 1024;

// Opens the log for appending, made 0600 and its folder 0700 when missing; only the user's
// own regular file, never through a symbolic link. The descriptor (close-on-exec), or -1 with
// the reason in error.
int OpenStartupLog(const std::string& path, std::string& error);

}  // namespace ledgerix::startup
