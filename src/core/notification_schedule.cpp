/*
 * Advances the notification cycle one event at a time, reading no clock and touching no window.
 * Each entry point updates the caller's CycleState, gathers actions and returns them through Done
 * with the state's deadline. Finish is the one place that creates a notification window and
 * SlideTo the one that destroys it, so an owed notification starts only after the splash or the
 * previous window has gone.
 */
#include "core/notification_schedule.h"

#include <utility>
#include <vector>

#include "core/notification_math.h"

namespace ledgerix {

namespace {

CycleStep Done(const CycleState& state, std::vector<CycleAction> actions = {}) {
    return CycleStep{std::move(actions), state.deadlineMs};
}

// No window any more: idle, or the owed notification at once unless it waits for the quiet to
// end.
void Finish(CycleState& state, std::int64_t nowMs, std::vector<CycleAction>& actions,
            bool warningDue) {
    // The debt is cleared before the window is created, so a change arriving during its display
    // sets it anew and earns another notification.
    if (state.owed && (!state.quiet || warningDue)) {
        state.owed = false;
        actions.push_back({CycleActionKind::CreateWindow});
        state.phase = CyclePhase::Shown;
        state.deadlineMs = nowMs + kShownMs;
        return;
    }
    state.phase = CyclePhase::Idle;
    state.deadlineMs.reset();
}

// One slide step at `state.top`: moved there while it is above the bottom, else the end.
void SlideTo(CycleState& state, std::int64_t nowMs, const CycleView& view,
             std::vector<CycleAction>& actions) {
    if (state.top < view.screenHeight) {
        actions.push_back({CycleActionKind::MoveTo, state.top});
        state.phase = CyclePhase::Sliding;
        state.deadlineMs = nowMs + kSlideStepMs;
        return;
    }
    // The destroy action is queued before Finish, which may append a create action: the old window
    // goes before the new one comes.
    actions.push_back({CycleActionKind::DestroyWindow});
    Finish(state, nowMs, actions, view.owedWarningDue);
}

}  // namespace

CycleStep CycleStart(CycleState& state, std::int64_t nowMs) {
    if (state.phase != CyclePhase::NotStarted) return Done(state);
    state.phase = CyclePhase::Splash;
    state.deadlineMs = nowMs + kSplashMs;
    return Done(state, {{CycleActionKind::ShowSplash}});
}

CycleStep CycleCloseTapped(CycleState& state, std::int64_t nowMs) {
    if (state.phase != CyclePhase::Splash) return Done(state);
    std::vector<CycleAction> actions{{CycleActionKind::CloseSplash}};
    // No view is at hand on a tap, so the warning counts as not due: under quiet, an owed
    // notification stays owed in idle until a later CycleQuiet or CycleChange.
    Finish(state, nowMs, actions, false);
    return Done(state, std::move(actions));
}

CycleStep CycleChange(CycleState& state, std::int64_t nowMs, bool warningDue) {
    // Set in every phase, idle too, since Finish opens a window only for an owed notification.
    state.owed = true;
    if (state.phase != CyclePhase::Idle) return Done(state);
    std::vector<CycleAction> actions;
    Finish(state, nowMs, actions, warningDue);
    return Done(state, std::move(actions));
}

CycleStep CycleQuiet(CycleState& state, std::int64_t nowMs, bool quiet, bool warningDue) {
    state.quiet = quiet;
    if (state.phase != CyclePhase::Idle || !state.owed) return Done(state);
    std::vector<CycleAction> actions;
    Finish(state, nowMs, actions, warningDue);
    return Done(state, std::move(actions));
}

CycleStep CycleDeadline(CycleState& state, std::int64_t nowMs, const CycleView& view,
                        const UiScale& scale) {
    if (!state.deadlineMs || nowMs < *state.deadlineMs) return Done(state);
    std::vector<CycleAction> actions;
    switch (state.phase) {
        case CyclePhase::Splash:
            actions.push_back({CycleActionKind::CloseSplash});
            Finish(state, nowMs, actions, view.owedWarningDue);
            break;
        case CyclePhase::Shown:
            if (view.warningDue) {
                actions.push_back({CycleActionKind::ShowWarning});
                state.phase = CyclePhase::Warning;
                state.deadlineMs = nowMs + kWarningMs;
                break;
            }
            // The slide begins at the window's present top. At 96 dpi, with top 600 and screen
            // height 800, the moves go to 600, 675 and 759; the next top, 853, is past the bottom
            // and ends it.
            state.top = view.windowTop;
            SlideTo(state, nowMs, view, actions);
            break;
        case CyclePhase::Warning:
            actions.push_back({CycleActionKind::HideWarning});
            state.top = view.windowTop;
            SlideTo(state, nowMs, view, actions);
            break;
        case CyclePhase::Sliding:
            state.top = NextSlideTop(state.top, view.screenHeight, scale);
            SlideTo(state, nowMs, view, actions);
            break;
        case CyclePhase::NotStarted:
        case CyclePhase::Idle:
            break;  // no deadline there
    }
    return Done(state, std::move(actions));
}

}  // namespace ledgerix
