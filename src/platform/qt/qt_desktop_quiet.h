#pragma once

#include <functional>
#include <memory>

#include "platform/desktop_quiet.h"

namespace ledgerix {

class X11FullScreen;
class WaylandFullScreen;
class NotificationsInhibited;
class GnomeBanners;

// The desktop's quiet as the running desktop publishes it: full screen from X11's window
// manager hints (platform/qt/x11_full_screen.h) or the Wayland compositor's list of toplevel
// windows (platform/qt/wayland_full_screen.h), do-not-disturb from the notification
// server's Inhibited property and from GNOME's show-banners. Made once Qt is up; every source
// tells of its changes through Qt's event loop.
class QtDesktopQuiet : public DesktopQuiet {
  public:
    QtDesktopQuiet();
    ~QtDesktopQuiet() override;
    QtDesktopQuiet(const QtDesktopQuiet&) = delete;
    QtDesktopQuiet& operator=(const QtDesktopQuiet&) = delete;

    bool FullScreen() const override;
    bool DoNotDisturb() const override;
    void SetListener(std::function<void()> listener) override;

  private:
    void Changed() const;

    std::function<void()> listener_;
    std::unique_ptr<X11FullScreen> fullScreen_;
    std::unique_ptr<WaylandFullScreen> waylandFullScreen_;
    std::unique_ptr<NotificationsInhibited> inhibited_;
    std::unique_ptr<GnomeBanners> banners_;
};

}  // namespace ledgerix
