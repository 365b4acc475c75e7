#pragma once

#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusMessage;

namespace ledgerix {

class BusQuestion;

// The modems ModemManager knows, followed on the system bus without ever blocking: the
// object manager's GetManagedObjects once (given up after a few seconds), then its InterfacesAdded
// and InterfacesRemoved, the modems' property changes (the operator comes with the registration)
// and ModemManager coming and going. `Changed` is emitted after each change.
class ModemList : public QObject {
    Q_OBJECT

  public:
    struct Modem {
        QString path;
        QString manufacturer;
        QString model;
        QString operatorName;
        QString operatorCode;  // MCC+MNC
    };
    enum class Status { Looking, Ready, NoModemManager };

    explicit ModemList(QDBusConnection bus, QObject* parent = nullptr);

    void Start();
    Status status() const { return status_; }
    // By object path, which orders them by ModemManager's index for up to ten.
    const QMap<QString, Modem>& modems() const { return modems_; }

  signals:
    void Changed();

  private slots:
    void OnAdded(const QDBusMessage& message);
    void OnRemoved(const QDBusMessage& message);
    void OnPropertiesChanged(const QDBusMessage& message);
    void OnOwnerChanged(const QString& name, const QString& before, const QString& after);

  private:
    void OnObjects(const QDBusMessage& reply);
    // What the interfaces say of a modem known or new; other objects are passed over.
    void Take(const QString& path, const QMap<QString, QVariantMap>& interfaces);

    QDBusConnection bus_;
    BusQuestion* objects_ = nullptr;  // GetManagedObjects
    Status status_ = Status::Looking;
    QMap<QString, Modem> modems_;
};

// "Huawei E3372 — МТС" as the list shows a modem.
QString ModemTitle(const ModemList::Modem& modem);

}  // namespace ledgerix
