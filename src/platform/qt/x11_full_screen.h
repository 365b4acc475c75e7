#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

class QSocketNotifier;
struct xcb_connection_t;

namespace ledgerix {

// Whether the X11 desktop's active window is full screen, as window managers publish it
// (EWMH): the root's _NET_ACTIVE_WINDOW names the window, whose _NET_WM_STATE holds
// _NET_WM_STATE_FULLSCREEN. It keeps a connection of its own to the display Qt shows on (so
// that the event masks it sets are its own) and learns of every change from the server's
// PropertyNotify events on the root and on the active window: nothing is asked on a timer.
// Off X11 (Wayland, offscreen), or where the display cannot be reached, nothing is ever full
// screen.
class X11FullScreen : public QObject {
  public:
    explicit X11FullScreen(std::function<void()> changed);
    ~X11FullScreen() override;
    X11FullScreen(const X11FullScreen&) = delete;
    X11FullScreen& operator=(const X11FullScreen&) = delete;

    bool FullScreen() const { return fullScreen_; }

  private:
    void Readable();
    bool Relevant(const void* event) const;
    void Refresh();
    void Follow(std::uint32_t window);

    std::function<void()> changed_;
    xcb_connection_t* connection_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t active_ = 0;  // the window whose state is followed, 0 for none
    std::uint32_t activeAtom_ = 0;
    std::uint32_t stateAtom_ = 0;
    std::uint32_t fullScreenAtom_ = 0;
    bool fullScreen_ = false;
};

}  // namespace ledgerix
