#include "platform/qt/qt_desktop_quiet.h"

#include <utility>

#include "platform/qt/gnome_banners.h"
#include "platform/qt/notifications_inhibited.h"
#include "platform/qt/wayland_full_screen.h"
#include "platform/qt/x11_full_screen.h"

namespace ledgerix {

QtDesktopQuiet::QtDesktopQuiet()
    : fullScreen_(std::make_unique<X11FullScreen>([this] { Changed(); })),
      waylandFullScreen_(std::make_unique<WaylandFullScreen>([this] { Changed(); })),
      inhibited_(std::make_unique<NotificationsInhibited>([this] { Changed(); })),
      banners_(std::make_unique<GnomeBanners>([this] { Changed(); })) {}

// Defined here because unique_ptr needs the three watcher types complete to delete them.
QtDesktopQuiet::~QtDesktopQuiet() = default;

bool QtDesktopQuiet::FullScreen() const {
    return fullScreen_->FullScreen() || waylandFullScreen_->FullScreen();
}

bool QtDesktopQuiet::DoNotDisturb() const {
    return inhibited_->Inhibited() || banners_->Hidden();
}

void QtDesktopQuiet::SetListener(std::function<void()> listener) {
    listener_ = std::move(listener);
}

void QtDesktopQuiet::Changed() const {
    // Changes that come before SetListener are dropped, but the getters still show them.
    if (listener_) listener_();
}

}  // namespace ledgerix
