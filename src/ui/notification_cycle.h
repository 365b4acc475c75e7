#pragma once

#include <cstdint>
#include <functional>

#include "core/service_state.h"

namespace ledgerix {

class Application;

// The notification cycle of service mode, for the rest of the process's life: poll the log
// every 100 ms; for every balance change show a fresh notification window, warn when the
// payment date is near, slide the window out and destroy it.
[[noreturn]] void RunNotificationCycle(Application& application, ServiceState& state);

// The same cycle while keepGoing() holds; it is asked before every poll.
void RunNotificationCycleWhile(Application& application, ServiceState& state,
                               const std::function<bool()>& keepGoing);

// One notification for the state as it stands: from the creation of the window to its
// destruction; the state is only read. Needs the application terminated (after the splash),
// so that running the message loop shows the window and returns at once. Gives the top the
// slide ended at, at or below the screen's bottom edge.
std::int32_t ShowNotification(Application& application, const ServiceState& state);

}  // namespace ledgerix
