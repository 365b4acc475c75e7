/*
 * Keeps a copy of the notification server's Inhibited property, so that reading it costs no bus
 * call. Three things feed the copy: the PropertiesChanged signal, the coming and going of the
 * server, and the answers to Ask. All end in Take, which calls back only on a real change. Without
 * a session bus nothing is connected and the copy stays false.
 */
#include "platform/qt/notifications_inhibited.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <utility>

namespace ledgerix {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kInhibited = QStringLiteral("Inhibited");

}  // namespace

NotificationsInhibited::NotificationsInhibited(std::function<void()> changed)
    : changed_(std::move(changed)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Connected by name at run time: the text in SLOT must match the slot's declared parameter
    // types. It comes before the first Ask, so a change after the answer is heard too.
    bus.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
    watcher_ =
        new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                if (owner.isEmpty()) {
                    Take(false);  // the server went, and its quiet with it
                } else {
                    // A server that has just taken the name may hold another state than the last
                    // one.
                    Ask();
                }
            });
    Ask();
}

// Asked without waiting: the answer comes back through the loop.
void NotificationsInhibited::Ask() {
    QDBusMessage get =
        QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    // Get takes an interface and a property name; here the interface is spelled like the service.
    get << kService << kInhibited;
    // As a child of this object the watcher goes with it, so a late answer cannot reach a deleted
    // object.
    auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusVariant> reply = *w;
        w->deleteLater();
        // An error, such as no server or no such property, counts as not inhibited.
        Take(!reply.isError() && reply.value().variant().toBool());
    });
}

void NotificationsInhibited::PropertiesChanged(const QString& interface, const QVariantMap& changed,
                                               const QStringList& invalidated) {
    // The signal is shared by all interfaces at this path and names the one it is about.
    if (interface != kService) return;
    if (const auto it = changed.find(kInhibited); it != changed.end()) {
        Take(it->toBool());
    } else if (invalidated.contains(kInhibited)) {
        // An invalidated property is listed without its new value, so that has to be fetched.
        Ask();
    }
}

void NotificationsInhibited::Take(bool inhibited) {
    if (std::exchange(inhibited_, inhibited) != inhibited && changed_) changed_();
}

}  // namespace ledgerix
