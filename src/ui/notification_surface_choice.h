#pragma once

#include <memory>

#include "ui/notification_surface.h"

namespace ledgerix {

struct Services;

// The surface the notification cycle shows its bands on, chosen once at its start for the
// display the program runs on: an X11 window of its own. None (null) where there is nothing
// to show them on: the cycle then keeps its times and mirrors the notifications only.
std::unique_ptr<NotificationSurface> ChooseNotificationSurface(const Services& services);

}  // namespace ledgerix
