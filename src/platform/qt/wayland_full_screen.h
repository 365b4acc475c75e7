#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace ledgerix {

namespace wayland {
class Connection;
}

// Whether the Wayland compositor's active window is full screen, from wlroots' list of
// toplevel windows (sway, phoc, labwc, Hyprland): the same rule as X11FullScreen's, on a
// connection of its own that Qt's loop reads through a QSocketNotifier, so that nothing is
// asked on a timer. Without WAYLAND_DISPLAY, or where the compositor keeps no such list
// (GNOME, KDE), nothing is ever full screen; nor once the compositor has gone.
class WaylandFullScreen : public QObject {
  public:
    explicit WaylandFullScreen(std::function<void()> changed);
    ~WaylandFullScreen() override;
    WaylandFullScreen(const WaylandFullScreen&) = delete;
    WaylandFullScreen& operator=(const WaylandFullScreen&) = delete;

    bool FullScreen() const;
    // Whether the compositor's list is followed.
    bool Following() const { return connection_ != nullptr; }

  private:
    void Readable();

    std::function<void()> changed_;
    std::unique_ptr<wayland::Connection> connection_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ledgerix
