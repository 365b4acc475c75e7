/*
 * Shows a notification in a window of its own, at most one at a time: Show replaces the window
 * that is up, and Destroy deletes it. Change and Move do nothing while no window is up, and the
 * queries then answer from the screen. The close handler is kept here rather than in the window,
 * so it lasts from one Show to the next.
 */
#include "ui/x11_notification_surface.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>
#include <utility>

#include "platform/screen.h"
#include "ui/notification_window.h"
#include "ui/window_scale.h"

namespace ledgerix {

namespace {

// Platforms without a window stack (offscreen, for tests) have nothing to raise.
bool PlatformStacksWindows() {
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

}  // namespace

X11NotificationSurface::X11NotificationSurface(const Services& services) : services_(services) {}

X11NotificationSurface::~X11NotificationSurface() {
    Destroy();
}

void X11NotificationSurface::Show(const NotificationFace& face) {
    Destroy();
    window_ = new NotificationWindow(services_);
    FillNotificationWindow(*window_, face);
    // The click's own signal is over before the handler runs: it may destroy the window.
    connect(window_->closeButton(), &QPushButton::clicked, this, [this] {
        QTimer::singleShot(0, this, [this] {
            // Looked up only now, so a handler set after Show still counts.
            if (closeTapped_) closeTapped_();
        });
    });
    window_->show();
    if (PlatformStacksWindows()) window_->raise();
}

void X11NotificationSurface::Change(const NotificationFace& face) {
    if (window_) FillNotificationWindow(*window_, face);
}

void X11NotificationSurface::Move(std::int32_t top) {
    if (window_) window_->move(window_->x(), top);
}

void X11NotificationSurface::Destroy() {
    // The QPointer is null if the window was already deleted elsewhere, so nothing is deleted
    // twice.
    delete window_.data();
    window_ = nullptr;
}

bool X11NotificationSurface::Shown() const {
    return !window_.isNull();
}

std::int32_t X11NotificationSurface::Top() const {
    // With no window, the top is just below the screen: 768 when the height is 768.
    return window_ ? window_->y() : ScreenHeight();
}

std::int32_t X11NotificationSurface::ScreenHeight() const {
    return services_.screen != nullptr ? services_.screen->Height() : 0;
}

UiScale X11NotificationSurface::Scale() const {
    return window_ ? window_->Scale().Rules() : WindowScale::OfScreen(services_).Rules();
}

void X11NotificationSurface::SetCloseTapped(std::function<void()> handler) {
    closeTapped_ = std::move(handler);
}

}  // namespace ledgerix
