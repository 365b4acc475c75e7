#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "platform/services.h"
#include "platform/sleeper.h"

namespace ledgerix::ussd {

// The shortcut in the StartUp folder that starts ledgerix-ussd at login, beside the
// service's own.
inline constexpr std::string_view kUssdShortcutName = "ledgerixussd.lnk";

// The words of the command that the shortcut starts: the program and the options that
// matter at login, paths made absolute against cwd (the login starts it elsewhere).
std::vector<std::string> AutostartCommand(const std::string& program, const Options& options,
                                          const std::string& cwd);

// The shortcut's line, 0#<command> CR LF, with double quotes around the program (as in the
// service's shortcut) and around each word that holds a blank or is empty, the way the
// startup runner reads it. None when a word cannot be said
// that way (a double quote, a line end or a NUL in it), with the word in error.
std::optional<std::string> ShortcutLine(const std::vector<std::string>& words, std::string& error);

// Puts the shortcut for the command into the StartUp folder that the hive names (setting
// the folder up first, as the runner's first run does, when there is none yet), replacing
// an earlier one whole. Returns the exit status; one line on out or err.
int InstallAutostart(const std::vector<std::string>& words, std::ostream& out, std::ostream& err,
                     const std::string& hive, const Services& services);

// Takes the shortcut out of the StartUp folder that the hive names (never setting one up) and
// ends the poller that runs now. Returns the exit status; one line on out or err.
int RemoveAutostart(std::ostream& out, std::ostream& err, const std::string& hivePath,
                    const Services& services, Sleeper& sleeper);

}  // namespace ledgerix::ussd
