/*
 * Tracks two window properties over a private xcb connection: which window is active, and whether
 * its state includes full screen. The constructor looks up the atoms, selects the root's events
 * and reads the first state without calling back. From then on the socket notifier runs Readable,
 * which empties the event queue and calls Refresh when an event matters. Refresh reads both
 * properties anew and, through Follow, moves the event selection to the window now active.
 */
#include "platform/qt/x11_full_screen.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace ledgerix {

namespace {

// xcb hands out replies allocated with malloc, so they must go back through free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Waits for the server's answer. The 0 has the server create a missing name, so a window manager
// that starts later uses the same number. A failed request gives XCB_ATOM_NONE.
std::uint32_t Atom(xcb_connection_t* connection, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

void SelectProperties(xcb_connection_t* connection, std::uint32_t window, bool on) {
    const std::uint32_t mask = on ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
    // A window gone meanwhile only brings an error event, which is passed by.
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

// The 32-bit items of a window's property, whatever type it was given (EWMH says WINDOW and
// ATOM, tools may write CARDINAL); none when it has none.
std::pair<Reply<xcb_get_property_reply_t>, int> Property(xcb_connection_t* connection,
                                                         std::uint32_t window, std::uint32_t name) {
    // Reads without deleting, from offset 0, at most 1024 items of 32 bits (4096 bytes).
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr));
    // A property that is not set comes back with format 0 and leaves here too, as does a window
    // that is gone, whose reply is null.
    if (!reply || reply->format != 32) return {nullptr, 0};
    // The length is in bytes: 8 bytes are two items.
    const int items = xcb_get_property_value_length(reply.get()) / 4;
    return {std::move(reply), items};
}

}  // namespace

X11FullScreen::X11FullScreen(std::function<void()> changed) : changed_(std::move(changed)) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    // The failed connection object is kept; the destructor disconnects it.
    if (xcb_connection_has_error(connection_) != 0) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Roots are reached only in sequence; the display's default screen is screenNumber steps from
    // the first.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return;
    root_ = screens.data->root;
    activeAtom_ = Atom(connection_, "_NET_ACTIVE_WINDOW");
    stateAtom_ = Atom(connection_, "_NET_WM_STATE");
    fullScreenAtom_ = Atom(connection_, "_NET_WM_STATE_FULLSCREEN");
    // Selected before the first Refresh, so that a change after that read brings an event.
    SelectProperties(connection_, root_, true);
    notifier_ =
        new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11FullScreen::Readable);
    Refresh();
}

X11FullScreen::~X11FullScreen() {
    if (connection_ != nullptr) xcb_disconnect(connection_);
}

bool X11FullScreen::Relevant(const void* event) const {
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    // The top bit marks an event sent by another client: 156 & 0x7f is 28, PropertyNotify.
    if ((generic->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* property = static_cast<const xcb_property_notify_event_t*>(event);
    // Only these two pairs can change the result. Other properties on the root or the active
    // window, such as a title, cost no new read.
    return (property->window == root_ && property->atom == activeAtom_) ||
           (property->window == active_ && active_ != 0 && property->atom == stateAtom_);
}

// The server's events, and those its replies brought along, until none is left unread.
void X11FullScreen::Readable() {
    bool stale = false;
    // Refresh waits for replies, and xcb may read events off the socket while it does. Those sit
    // in xcb's queue, where the notifier cannot see them, so the queue is polled again after each
    // Refresh.
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // Once stale, further events are only freed: one Refresh covers them all.
            stale = stale || Relevant(event);
            std::free(event);
        }
        // A closed socket stays readable, so a notifier left on would fire without end.
        if (xcb_connection_has_error(connection_) != 0) {
            // The display is gone: nothing more to hear from it.
            notifier_->setEnabled(false);
            const bool was = std::exchange(fullScreen_, false);
            if (was && changed_) changed_();
            return;
        }
        if (!stale) return;
        // Cleared before the read, so that only events polled after it call for another.
        stale = false;
        const bool was = fullScreen_;
        Refresh();
        if (was != fullScreen_ && changed_) changed_();
    }
}

void X11FullScreen::Refresh() {
    std::uint32_t active = 0;
    // With no such property, or an empty one, `active` stays 0, meaning no window.
    if (auto [reply, items] = Property(connection_, root_, activeAtom_); items > 0) {
        active = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()))[0];
    }
    // Goes before the state is read: a change after that read then brings an event instead of
    // being lost.
    Follow(active);
    bool fullScreen = false;
    if (active_ != 0) {
        auto [reply, items] = Property(connection_, active_, stateAtom_);
        const auto* atoms =
            reply ? static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()))
                  : nullptr;
        // A window can hold several states at once, so the whole list is searched. Without a reply
        // `items` is 0 and the null `atoms` is not touched.
        for (int i = 0; i < items; ++i) fullScreen = fullScreen || atoms[i] == fullScreenAtom_;
    }
    fullScreen_ = fullScreen;
}

// Hears the state of `window` from now on, and no more that of the one before.
void X11FullScreen::Follow(std::uint32_t window) {
    if (window == active_) return;
    // The root is left out because a connection has one mask per window: clearing it there would
    // also end the news of the active window.
    if (active_ != 0 && active_ != root_) SelectProperties(connection_, active_, false);
    active_ = window;
    if (active_ != 0 && active_ != root_) SelectProperties(connection_, active_, true);
    // xcb only buffers requests. When the new window is 0 no reply is awaited afterwards, and the
    // change would stay unsent.
    xcb_flush(connection_);
}

}  // namespace ledgerix
