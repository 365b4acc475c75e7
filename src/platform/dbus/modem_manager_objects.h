#pragma once

#include <QDBusObjectPath>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class QDBusMessage;

// What ModemManager says of its objects on the system bus, read the one way for every client
// of it (the settings window's list of modems, ledgerix-ussd's request). Only QtCore and
// QtDBus: the tools use it too.
namespace ledgerix::modem_manager {

inline constexpr const char* kService = "org.freedesktop.ModemManager1";
inline constexpr const char* kRootPath = "/org/freedesktop/ModemManager1";
inline constexpr const char* kObjectManagerInterface = "org.freedesktop.DBus.ObjectManager";
inline constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
inline constexpr const char* kModemInterface = "org.freedesktop.ModemManager1.Modem";
inline constexpr const char* kModem3gppInterface = "org.freedesktop.ModemManager1.Modem.Modem3gpp";
inline constexpr const char* kUssdInterface = "org.freedesktop.ModemManager1.Modem.Modem3gpp.Ussd";

// What org.freedesktop.DBus.ObjectManager.GetManagedObjects gives: for each object, its
// interfaces with their properties. RegisterTypes before the first call that reads them.
using InterfaceProperties = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceProperties>;
void RegisterTypes();

// The bus's errors for a peer that is not there, and for one that did not answer in time.
bool IsNoService(const QString& errorName);
bool IsTimeout(const QString& errorName);

// GetManagedObjects's answer: the objects, or why there are none.
struct ObjectsReply {
    enum class Kind { Objects, Error, UnexpectedForm };
    Kind kind = Kind::Error;
    ManagedObjects objects;
    QString errorName;     // Error
    QString errorMessage;  // Error
    QString signature;     // UnexpectedForm: what came instead of a{oa{sa{sv}}}
    QString sender;        // ModemManager's unique name on the bus
};
ObjectsReply ReadManagedObjects(const QDBusMessage& reply);

// What a modem object's interfaces say of it. A property they do not carry is none: a
// PropertiesChanged carries only what changed.
struct ModemProperties {
    bool isModem = false;  // it has the Modem interface
    bool hasUssd = false;  // and the Ussd one
    std::optional<QString> manufacturer;
    std::optional<QString> model;
    std::optional<QString> operatorName;
    std::optional<QString> operatorCode;  // MCC+MNC
    std::optional<int> state;             // the Modem's State
    std::optional<uint> ussdState;        // the Ussd session's State
};
ModemProperties ReadModemProperties(const InterfaceProperties& interfaces);

// The object manager's signals and a modem's PropertiesChanged; none when the message is not
// of their form.
struct InterfacesAdded {
    QString path;
    InterfaceProperties interfaces;
};
std::optional<InterfacesAdded> ReadInterfacesAdded(const QDBusMessage& message);
struct InterfacesRemoved {
    QString path;
    QStringList interfaces;
};
std::optional<InterfacesRemoved> ReadInterfacesRemoved(const QDBusMessage& message);
struct PropertiesChanged {
    QString path;
    QString interface;
    QVariantMap changed;
};
std::optional<PropertiesChanged> ReadPropertiesChanged(const QDBusMessage& message);

}  // namespace ledgerix::modem_manager

Q_DECLARE_METATYPE(ledgerix::modem_manager::InterfaceProperties)
Q_DECLARE_METATYPE(ledgerix::modem_manager::ManagedObjects)
