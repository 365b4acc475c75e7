#pragma once

class QDBusMessage;

namespace ledgerix {

// Whether an X11 system tray (the XEmbed kind: a manager owning _NET_SYSTEM_TRAY_S<screen>)
// is on the display Qt shows on now. False off X11 or where the display cannot be reached.
bool X11SystemTrayPresent();

// The tray Qt uses over D-Bus: a StatusNotifierWatcher on the session bus with a host
// registered. The question to send it (without waiting: a watcher may hang), and what its
// reply says.
QDBusMessage StatusNotifierHostQuestion();
enum class TrayWatcherAnswer {
    Host,       // a watcher answered: a host is there
    NoHost,     // a watcher answered: no host yet
    NoWatcher,  // nobody owns the watcher's name
    NoAnswer,   // no answer in time (a watcher that hangs), or no bus
};
TrayWatcherAnswer ReadStatusNotifierHostAnswer(const QDBusMessage& reply);

}  // namespace ledgerix
