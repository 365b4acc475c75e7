#pragma once

#include "core/service_state.h"

namespace ledgerix {

class Application;

// The whole program: start-up, mode selection and the mode's run. Returns the exit status
// when the window's loop returns; service mode never returns.
int ProgramMain(int argc, char** argv);

// Setup mode: the settings window on the event loop.
void RunSetupMode(Application& application);

// The history window (`ledgerix /history`) on the event loop, until it is closed; beside the
// frame an argument "--beside=X,Y,W,H" after the switch gives.
void RunHistoryMode(Application& application, int argc, char** argv);

// Service mode before its event loop: the settings and the counter from the store, the
// balance state zeroed.
void StartService(ServiceState& state);

// Service mode: the service's state with the separators captured at start, StartService,
// then the notification cycle, splash first, for good.
// `display`: whether the session has a display; without one nothing is shown and every
// notification goes to the desktop's notification server.
[[noreturn]] void RunServiceMode(Application& application, Separators separators, bool display);

}  // namespace ledgerix
