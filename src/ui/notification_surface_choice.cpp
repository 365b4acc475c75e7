#include "ui/notification_surface_choice.h"

#include <QGuiApplication>

#include "ui/x11_notification_surface.h"

namespace ledgerix {

std::unique_ptr<NotificationSurface> ChooseNotificationSurface(const Services& services) {
    if (QGuiApplication::instance() == nullptr) return nullptr;
    return std::make_unique<X11NotificationSurface>(services);
}

}  // namespace ledgerix
