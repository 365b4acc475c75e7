#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "platform/services.h"
#include "ui/notification_surface.h"
#include "ui/notification_window.h"

namespace ledgerix {

// The band as a window of its own that the window manager is not asked about (X11's
// override-redirect): a fresh NotificationWindow for every Show, placed over the bottom third
// of the services' screen and raised above the others. What it shows is painted by the event
// loop that runs; none of the calls waits for it.
class X11NotificationSurface : public QObject, public NotificationSurface {
  public:
    explicit X11NotificationSurface(const Services& services);
    ~X11NotificationSurface() override;
    X11NotificationSurface(const X11NotificationSurface&) = delete;
    X11NotificationSurface& operator=(const X11NotificationSurface&) = delete;

    void Show(const NotificationFace& face) override;
    void Change(const NotificationFace& face) override;
    void Move(std::int32_t top) override;
    void Destroy() override;

    bool Shown() const override;
    std::int32_t Top() const override;
    std::int32_t ScreenHeight() const override;
    UiScale Scale() const override;

    void SetCloseTapped(std::function<void()> handler) override;

    // The window that is up (none: nothing is shown).
    NotificationWindow* Window() const { return window_.data(); }

  private:
    const Services services_;
    QPointer<NotificationWindow> window_;
    std::function<void()> closeTapped_;
};

}  // namespace ledgerix
