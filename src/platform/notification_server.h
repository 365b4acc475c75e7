#pragma once

namespace ledgerix {

// The desktop's notification server on the session bus: the mirror sends to it, and its
// Inhibited property is the desktop's do-not-disturb.
inline constexpr const char* kNotificationServerService = "org.freedesktop.Notifications";
inline constexpr const char* kNotificationServerPath = "/org/freedesktop/Notifications";
inline constexpr const char* kNotificationServerInterface = "org.freedesktop.Notifications";

}  // namespace ledgerix
