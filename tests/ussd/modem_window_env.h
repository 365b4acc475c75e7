#pragma once

#include "modem_stand_in.h"

namespace ledgerix {

// The one private bus of the window's tests, with its ModemManager stand-in: set up before
// the toolkit, since the process keeps the system bus it first connects to.
testing::ModemStandIn& ModemStandInForTheWindow();

}  // namespace ledgerix
