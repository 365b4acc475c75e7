#include "poller.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>
#include <QVariantMap>
#include <algorithm>
#include <limits>
#include <utility>

#include "modem_request.h"

namespace ledgerix::ussd {

bool StateIsRegistered(int state) {
    return state >= 8;  // registered, disconnecting, connecting, connected
}

Poller::Poller(QDBusConnection bus, const Clock& clock, std::int64_t intervalMs,
               std::function<void()> ask, std::int64_t firstRetryMs)
    : clock_(clock), schedule_(intervalMs, firstRetryMs), ask_(std::move(ask)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { Ask(); });
    // Any path: the modem to be asked may not be there yet.
    const QString service = QString::fromLatin1(kModemManagerService);
    bus.connect(service, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this, SLOT(OnPropertiesChanged(QDBusMessage)));
    bus.connect(service, QString::fromLatin1(kModemManagerPath),
                QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                QStringLiteral("InterfacesAdded"), this, SLOT(OnInterfacesAdded(QDBusMessage)));
}

void Poller::Start() {
    Ask();
}

void Poller::Ask() {
    if (asking_) return;
    asking_ = true;
    readyWhileAsking_ = false;
    ask_();
}

void Poller::Ended(bool written) {
    asking_ = false;
    const std::int64_t now = clock_.MonotonicMs();
    schedule_.Ended(written, now);
    // The modem registered while the failed request was on its way: it is asked again now.
    if (!written && readyWhileAsking_) schedule_.ModemReady(now);
    readyWhileAsking_ = false;
    Arm();
}

void Poller::Arm() {
    const std::int64_t wait = std::clamp<std::int64_t>(schedule_.dueMs() - clock_.MonotonicMs(), 0,
                                                       std::numeric_limits<int>::max());
    timer_.start(static_cast<int>(wait));
}

void Poller::Ready() {
    if (asking_) {
        readyWhileAsking_ = true;
        return;
    }
    if (schedule_.ModemReady(clock_.MonotonicMs())) Arm();
}

void Poller::OnPropertiesChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2) return;
    const QString interface = arguments[0].toString();
    const QVariantMap changed = qdbus_cast<QVariantMap>(arguments[1]);
    // Only the modem's State: its 3GPP registration changes first, and a request sent then
    // is refused as long as the State does not say registered.
    if (interface == QLatin1String(kModemInterface) && changed.contains(QStringLiteral("State")) &&
        StateIsRegistered(changed.value(QStringLiteral("State")).toInt())) {
        Ready();
    }
}

void Poller::OnInterfacesAdded(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2) return;
    const auto interfaces = qdbus_cast<QMap<QString, QVariantMap>>(arguments[1]);
    const QVariantMap modem = interfaces.value(QString::fromLatin1(kModemInterface));
    if (modem.contains(QStringLiteral("State")) &&
        StateIsRegistered(modem.value(QStringLiteral("State")).toInt())) {
        Ready();
    }
}

}  // namespace ledgerix::ussd
