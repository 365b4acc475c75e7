#pragma once

#include <functional>

namespace ledgerix {

class TMainForm;

// The notification cycle of service mode, for the rest of the process's life: poll the log
// every 100 ms; for every balance change show a fresh notification window, warn when the
// payment date is near, slide the window out and destroy it.
[[noreturn]] void RunNotificationCycle();

// The same cycle while keepGoing() holds; it is asked before every poll.
void RunNotificationCycleWhile(const std::function<bool()>& keepGoing);

// One notification for the balance state as it stands: from the creation of the window to
// its destruction. Needs the application terminated (after the splash), so that running
// the message loop shows the window and returns at once.
void ShowNotification();

}  // namespace ledgerix
