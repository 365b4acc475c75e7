#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QDBusServiceWatcher;
class QDBusMessage;

namespace ledgerix {

class BusQuestion;

// The desktop's do-not-disturb as its notification server publishes it: the Inhibited
// property of org.freedesktop.Notifications on the session bus (KDE Plasma and others). Read
// once the server is there (and again whenever it comes back), then followed by its
// PropertiesChanged signal. Never waited for: a server that does not answer within a few
// seconds is taken as not inhibited until it speaks again. No server, no property, no bus:
// not inhibited.
class NotificationsInhibited : public QObject {
    Q_OBJECT

  public:
    explicit NotificationsInhibited(std::function<void()> changed);

    bool Inhibited() const { return inhibited_; }

  private slots:
    void PropertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

  private:
    void Ask();
    void Take(bool inhibited);

    std::function<void()> changed_;
    QDBusServiceWatcher* watcher_ = nullptr;
    BusQuestion* question_ = nullptr;
    bool inhibited_ = false;
};

}  // namespace ledgerix
