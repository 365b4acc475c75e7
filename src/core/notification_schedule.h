#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/ui_scale.h"

namespace ledgerix {

// The service's notification cycle as a state machine without a clock and without windows.
// The window layer feeds it what happened, with the moment as a monotonic count of
// milliseconds, performs the actions it returns in their order, and arms one timer at the
// deadline it returns (none: nothing to wait for but the next event; idle has no timer).
//
// The times:
// - the splash: closed at its deadline, kSplashMs after the start, or at once by a tap on
//   "Закрыть";
// - a notification: a fresh window, 3000 ms on screen; then, if the payment warning is due
//   at that moment, the warning panel for 3000 ms more and the panel put back; then the
//   slide: the top starts at the window's top, each step moves the window there and waits
//   100 ms, then top = NextSlideTop(top, screen height, the window's scale), while top <
//   screen height (the height asked at every step); then the window goes.
//
// A deadline is counted from the moment the step that sets it is handled, so a deadline
// met late delays what follows and never shortens it: every slide step still moves to its
// top and waits its full 100 ms after it. A deadline event before the deadline changes
// nothing (a timer that fires a millisecond early is armed again for the rest).
//
// A change worth showing that comes at any time but idle (before the start, under the
// splash, while a window is up) leaves what is in front alone (it keeps its full time); the
// machine notes that one more notification is owed and starts it as soon as the splash or
// the window is gone. Several such changes give that one notification; what it shows is
// for the caller to keep.
//
// While the desktop is quiet (its active window is full screen, or it is in do-not-disturb)
// a change is owed in the same way, and the owed notification waits until the quiet ends;
// only the window waits, what the change brought is the caller's to count at once. A
// notification with the payment warning due does not wait, as desktops show critical
// notifications through their quiet.

inline constexpr std::int64_t kSplashMs = 3000;
inline constexpr std::int64_t kShownMs = 3000;
inline constexpr std::int64_t kWarningMs = 3000;
inline constexpr std::int64_t kSlideStepMs = 100;

enum class CyclePhase {
    NotStarted,  // before CycleStart
    Splash,      // the splash is up
    Idle,        // no window; waits for a change
    Shown,       // a notification window on screen
    Warning,     // the same window with the payment warning over it
    Sliding,     // the window on its way down and off the screen
};

enum class CycleActionKind {
    ShowSplash,     // create and show the splash
    CloseSplash,    // close the splash (its timer or its "Закрыть")
    CreateWindow,   // a fresh notification window, filled, placed, shown and painted
    ShowWarning,    // the payment warning panel over the window, painted
    HideWarning,    // the panel back as it was under the window
    MoveTo,         // the window to `top`, painted
    DestroyWindow,  // the notification window goes
};

struct CycleAction {
    CycleActionKind kind;
    std::int32_t top = 0;  // for MoveTo

    bool operator==(const CycleAction&) const = default;
};

// What the window layer tells at a deadline, asked at that moment.
struct CycleView {
    std::int32_t screenHeight = 0;  // the screen's height now
    std::int32_t windowTop = 0;     // the notification window's top now (where a slide starts)
    bool warningDue = false;        // PaymentWarningDue for the shown payment text, now
    // Whether the payment warning is due for what an owed notification would show now.
    bool owedWarningDue = false;
};

struct CycleState {
    CyclePhase phase = CyclePhase::NotStarted;
    std::optional<std::int64_t> deadlineMs;  // when the current phase moves on
    std::int32_t top = 0;                    // the window's top while it slides
    bool owed = false;                       // a change came while a window was up or quiet
    bool quiet = false;                      // the desktop asks for quiet
};

// What one event asks of the window layer: the actions in order, then the deadline to wait
// for (the state's, repeated for convenience).
struct CycleStep {
    std::vector<CycleAction> actions;
    std::optional<std::int64_t> deadlineMs;
};

// The service starts: the splash. Ignored once started.
CycleStep CycleStart(CycleState& state, std::int64_t nowMs);

// "Закрыть" on the splash was tapped. Ignored outside the splash.
CycleStep CycleCloseTapped(CycleState& state, std::int64_t nowMs);

// A change worth showing was read: a fresh window when idle and not quiet (or quiet, with the
// payment warning due for it), else one more is owed.
CycleStep CycleChange(CycleState& state, std::int64_t nowMs, bool warningDue = false);

// The desktop's quiet as it is now, told when it may have changed (or asked again). When idle
// with a notification owed, it comes at once once the quiet has ended, or while it lasts when
// the payment warning has come due for it.
CycleStep CycleQuiet(CycleState& state, std::int64_t nowMs, bool quiet, bool warningDue = false);

// The timer armed at the deadline fired. Ignored without a deadline or before it. `scale` is
// the notification window's: the slide's steps grow with it.
CycleStep CycleDeadline(CycleState& state, std::int64_t nowMs, const CycleView& view,
                        const UiScale& scale = UiScale{});

}  // namespace ledgerix
