#pragma once

#include <memory>
#include <string_view>

#include "ui/notification_surface.h"

namespace ledgerix {

struct Services;

// Where the bands go, for what the session offers: the Wayland compositor's layer shell
// wherever it has one (even with XWayland there, as a native surface is sharp at any scale);
// else an X11 window where Qt runs on X11; else none, rather than a window of Qt's own
// Wayland platform, which would take the focus and go where the compositor puts windows.
// Where Qt runs without a screen (offscreen, as the tests do) it is the X11 window, drawn
// nowhere, whatever compositor there is; but none where the session has no display at all
// (`display` false: the service was started with neither WAYLAND_DISPLAY nor DISPLAY).
enum class SurfaceKind { LayerShell, X11, None };
SurfaceKind ChooseSurfaceKind(bool display, bool layerShell, std::string_view qtPlatform);

// The surface the notification cycle shows its bands on, chosen once at its start for the
// display the program runs on (ChooseSurfaceKind). None (null) where there is nothing to show
// them on, said once on stderr: the cycle then keeps its times and the mirror carries the
// notifications.
std::unique_ptr<NotificationSurface> ChooseNotificationSurface(const Services& services,
                                                               bool display);

}  // namespace ledgerix
