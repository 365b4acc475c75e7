#include "platform/qt/tray_presence.h"

#include <xcb/xcb.h>

#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <string>

namespace ledgerix {

bool X11SystemTrayPresent() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    // xcb_connect returns an object even when it fails, and that too must be disconnected, so the
    // owner is set up before the error check.
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owned(connection,
                                                                               xcb_disconnect);
    if (xcb_connection_has_error(connection) != 0) return false;
    // xcb_connect filled in the display's default screen: for screen 0 the name is
    // "_NET_SYSTEM_TRAY_S0".
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    // The 1 asks for the atom only if it exists, so the probe does not create the name on the
    // server.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr);
    if (atom == nullptr) return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    // Asked only when the name is known: no tray manager ever ran on this display otherwise.
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (owner == nullptr) return false;
    // The atom outlives the tray manager that made it; only a present owner shows that one is
    // running now.
    const bool ownedBySomeone = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return ownedBySomeone;
}

QDBusMessage StatusNotifierHostQuestion() {
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusMessage ask = QDBusMessage::createMethodCall(
        watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    // A watcher comes with the desktop's panel, never started for this.
    ask.setAutoStartService(false);
    return ask;
}

TrayWatcherAnswer ReadStatusNotifierHostAnswer(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage) {
        const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
        return value.toBool() ? TrayWatcherAnswer::Host : TrayWatcherAnswer::NoHost;
    }
    const QString error = reply.errorName();
    if (error == u"org.freedesktop.DBus.Error.ServiceUnknown" ||
        error == u"org.freedesktop.DBus.Error.NameHasNoOwner") {
        return TrayWatcherAnswer::NoWatcher;
    }
    if (error == u"org.freedesktop.DBus.Error.NoReply" ||
        error == u"org.freedesktop.DBus.Error.Timeout" ||
        error == u"org.freedesktop.DBus.Error.TimedOut" ||
        error == u"org.freedesktop.DBus.Error.Disconnected" || error.isEmpty()) {
        return TrayWatcherAnswer::NoAnswer;
    }
    // It answered, if only with an error (a watcher without the property): it does not hang,
    // and it knows of no host.
    return TrayWatcherAnswer::NoHost;
}

}  // namespace ledgerix
