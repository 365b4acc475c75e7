#include "platform/qt/notifications_inhibited.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <utility>

#include "platform/notification_server.h"
#include "platform/qt/bus_question.h"

namespace ledgerix {

namespace {

const QString kService = QString::fromLatin1(kNotificationServerService);
const QString kPath = QString::fromLatin1(kNotificationServerPath);
const QString kInterface = QString::fromLatin1(kNotificationServerInterface);
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kInhibited = QStringLiteral("Inhibited");
// A server that takes longer is taken for one without a do-not-disturb until it next speaks.
constexpr int kServerWaitMs = 5000;

QDBusMessage InhibitedQuestion() {
    QDBusMessage get =
        QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    get << kInterface << kInhibited;
    // A server not running keeps no quiet: it is never started for this question.
    get.setAutoStartService(false);
    return get;
}

}  // namespace

NotificationsInhibited::NotificationsInhibited(std::function<void()> changed)
    : changed_(std::move(changed)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    question_ = new BusQuestion(
        bus, InhibitedQuestion(), kServerWaitMs,
        [this](const QDBusMessage& reply) {
            const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
            Take(reply.type() == QDBusMessage::ReplyMessage && value.toBool());
        },
        this);
    bus.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
    watcher_ =
        new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                if (owner.isEmpty()) {
                    Take(false);  // the server went, and its quiet with it
                } else {
                    Ask();
                }
            });
    Ask();
}

// Asked without waiting, one question at a time: changes said while one is on its way are
// asked once more after it, however many.
void NotificationsInhibited::Ask() {
    if (question_ != nullptr) question_->Ask();
}

void NotificationsInhibited::PropertiesChanged(const QString& interface, const QVariantMap& changed,
                                               const QStringList& invalidated) {
    if (interface != kInterface) return;
    if (const auto it = changed.find(kInhibited); it != changed.end()) {
        Take(it->toBool());
    } else if (invalidated.contains(kInhibited)) {
        Ask();
    }
}

void NotificationsInhibited::Take(bool inhibited) {
    if (std::exchange(inhibited_, inhibited) != inhibited && changed_) changed_();
}

}  // namespace ledgerix
