/*
 * Follows the compositor's windows and tells the owner when the answer of ActiveFullScreen flips.
 * Added makes a Window for a new handle, State gathers its flags as pending, and Done makes them
 * current, so a half-sent change is never seen. Done and Closed take the answer before they change
 * anything and hand it to Tell, which compares it with the one after.
 */
#include "platform/wayland/toplevel_states.h"

#include <algorithm>
#include <cstring>

#include "platform/wayland/protocols.h"

namespace ledgerix::wayland {

namespace {

using Window = ToplevelStates::Window;

// Events of no interest here still need a handler, as libwayland aborts on a null one.
void OnTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void OnAppId(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void OnOutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void OnOutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void OnState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    auto* window = static_cast<Window*>(data);
    window->owner->State(*window, states);
}
void OnDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* window = static_cast<Window*>(data);
    window->owner->Done(*window);
}
void OnClosed(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* window = static_cast<Window*>(data);
    window->owner->Closed(*window);
}
void OnParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

constexpr zwlr_foreign_toplevel_handle_v1_listener kWindowListener = {
    OnTitle, OnAppId, OnOutputEnter, OnOutputLeave, OnState, OnDone, OnClosed, OnParent,
};

void OnToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                zwlr_foreign_toplevel_handle_v1* handle) {
    static_cast<ToplevelStates*>(data)->Added(handle);
}
void OnFinished(void* data, zwlr_foreign_toplevel_manager_v1*) {
    static_cast<ToplevelStates*>(data)->Finished();
}

constexpr zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {OnToplevel, OnFinished};

}  // namespace

ToplevelStates::ToplevelStates(zwlr_foreign_toplevel_manager_v1* manager) : manager_(manager) {
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &kManagerListener, this);
}

// The handles are separate objects that destroying the manager does not destroy. The manager is
// null if Finished has already run.
ToplevelStates::~ToplevelStates() {
    for (const auto& window : windows_) zwlr_foreign_toplevel_handle_v1_destroy(window->handle);
    if (manager_ != nullptr) zwlr_foreign_toplevel_manager_v1_destroy(manager_);
}

// Both flags must hold for the same window: a full-screen window without the focus beside an
// active ordinary one gives false, as does an empty list.
bool ToplevelStates::ActiveFullScreen() const {
    return std::any_of(windows_.begin(), windows_.end(),
                       [](const auto& window) { return window->active && window->fullScreen; });
}

// The listener is set at once, because the window's first events follow right behind this one. It
// gets the Window's heap address, which stays the same when windows_ grows. Tell is not needed:
// both flags are false until the first Done.
void ToplevelStates::Added(zwlr_foreign_toplevel_handle_v1* handle) {
    auto window = std::make_unique<Window>();
    window->owner = this;
    window->handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kWindowListener, window.get());
    windows_.push_back(std::move(window));
}

void ToplevelStates::State(Window& window, const wl_array* states) {
    // The event lists the full set of states, so one that is absent has ended; an empty array
    // clears both flags.
    window.pendingActive = false;
    window.pendingFullScreen = false;
    // The array's size is in bytes: 8 means two states.
    const std::size_t count = states->size / sizeof(std::uint32_t);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t state = 0;
        std::memcpy(&state, static_cast<const char*>(states->data) + i * sizeof state,
                    sizeof state);
        if (state == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) window.pendingActive = true;
        if (state == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN) {
            window.pendingFullScreen = true;
        }
    }
}

void ToplevelStates::Done(Window& window) {
    // Must be read before the flags are copied, or Tell would compare the new answer with itself.
    const bool was = ActiveFullScreen();
    window.active = window.pendingActive;
    window.fullScreen = window.pendingFullScreen;
    Tell(was);
}

void ToplevelStates::Closed(Window& window) {
    const bool was = ActiveFullScreen();
    // The handle is read from the Window, so it is destroyed before the erase frees it; `window`
    // dangles from there on. Closing the active full-screen window turns the answer from true to
    // false, which Tell reports.
    zwlr_foreign_toplevel_handle_v1_destroy(window.handle);
    windows_.erase(std::find_if(windows_.begin(), windows_.end(),
                                [&](const auto& w) { return w.get() == &window; }));
    Tell(was);
}

// The compositor destroys the manager after this event; the windows stay until closed.
void ToplevelStates::Finished() {
    zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    manager_ = nullptr;
}

// Title changes or a plain window gaining the focus from another plain one bring no call. The
// handler is optional.
void ToplevelStates::Tell(bool was) {
    if (was != ActiveFullScreen() && changed_) changed_();
}

}  // namespace ledgerix::wayland
