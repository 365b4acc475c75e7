#pragma once

#include <string>

namespace ledgerix {

// The log a modem's balance goes to when the user has chosen none:
// $XDG_STATE_HOME/ledgerix/dialer.log. MakeDefaultDialerLog makes its folder and the file
// (0600, empty) where they are missing; the path, or "" when it cannot be had.
std::string DefaultDialerLogPath();
std::string MakeDefaultDialerLog();

}  // namespace ledgerix
