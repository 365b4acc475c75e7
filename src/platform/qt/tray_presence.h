#pragma once

namespace ledgerix {

// Whether an X11 system tray (the XEmbed kind: a manager owning _NET_SYSTEM_TRAY_S<screen>)
// is on the display Qt shows on now. False off X11 or where the display cannot be reached.
bool X11SystemTrayPresent();

// Whether a StatusNotifierWatcher with a host registered is on the session bus now: the tray
// Qt uses over D-Bus.
bool StatusNotifierHostPresent();

}  // namespace ledgerix
