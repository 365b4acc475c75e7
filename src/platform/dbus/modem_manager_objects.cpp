/*
 * Turns ModemManager's D-Bus messages into plain structs, so that its clients need not handle raw
 * arguments. ReadManagedObjects takes the full listing, whose entries can each go through
 * ReadModemProperties; the three signal readers give the later changes. Each signal reader checks
 * the number of arguments before it indexes them. Absent properties stay distinct from those with
 * a zero or empty value.
 */
#include "platform/dbus/modem_manager_objects.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace ledgerix::modem_manager {

namespace {

template <typename T>
std::optional<T> Property(const QVariantMap& properties, const char* name) {
    const auto it = properties.constFind(QString::fromLatin1(name));
    if (it == properties.constEnd()) return std::nullopt;
    // A present value that cannot be converted to T comes back as a default T, such as 0, and not
    // as none.
    return it->value<T>();
}

std::optional<QString> Text(const QVariantMap& properties, const char* name) {
    const auto it = properties.constFind(QString::fromLatin1(name));
    if (it == properties.constEnd()) return std::nullopt;
    return it->toString();
}

}  // namespace

void RegisterTypes() {
    // QtDBus needs these registrations to marshal the two nested map types.
    qDBusRegisterMetaType<InterfaceProperties>();
    qDBusRegisterMetaType<ManagedObjects>();
}

bool IsNoService(const QString& errorName) {
    // The bus gives ServiceUnknown for a call to a name it can neither find nor start, and
    // NameHasNoOwner when asked about a name nobody owns.
    return errorName == u"org.freedesktop.DBus.Error.ServiceUnknown" ||
           errorName == u"org.freedesktop.DBus.Error.NameHasNoOwner";
}

bool IsTimeout(const QString& errorName) {
    return errorName == u"org.freedesktop.DBus.Error.NoReply" ||
           errorName == u"org.freedesktop.DBus.Error.Timeout" ||
           errorName == u"org.freedesktop.DBus.Error.TimedOut";
}

ObjectsReply ReadManagedObjects(const QDBusMessage& reply) {
    ObjectsReply read;
    // Taken before the type is looked at, so error and unexpected replies carry their sender too.
    read.sender = reply.service();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        read.kind = ObjectsReply::Kind::Error;
        read.errorName = reply.errorName();
        read.errorMessage = reply.errorMessage();
        return read;
    }
    // The signature is checked before the arguments are touched: a reply without arguments has an
    // empty signature and ends here, so front() below has an element to return.
    if (reply.signature() != u"a{oa{sa{sv}}}") {
        read.kind = ObjectsReply::Kind::UnexpectedForm;
        read.signature = reply.signature();
        return read;
    }
    read.kind = ObjectsReply::Kind::Objects;
    read.objects = qdbus_cast<ManagedObjects>(reply.arguments().front());
    return read;
}

ModemProperties ReadModemProperties(const InterfaceProperties& interfaces) {
    ModemProperties modem;
    // Each interface is looked up on its own, so a map holding just one of them fills that one's
    // fields and leaves the rest none or false.
    const auto general = interfaces.constFind(QString::fromLatin1(kModemInterface));
    if (general != interfaces.constEnd()) {
        modem.isModem = true;
        modem.manufacturer = Text(*general, "Manufacturer");
        modem.model = Text(*general, "Model");
        modem.state = Property<int>(*general, "State");
    }
    const auto gsm = interfaces.constFind(QString::fromLatin1(kModem3gppInterface));
    if (gsm != interfaces.constEnd()) {
        modem.operatorName = Text(*gsm, "OperatorName");
        modem.operatorCode = Text(*gsm, "OperatorCode");
    }
    const auto ussd = interfaces.constFind(QString::fromLatin1(kUssdInterface));
    if (ussd != interfaces.constEnd()) {
        modem.hasUssd = true;
        // The session's state is read as unsigned, while the Modem's State above is signed.
        modem.ussdState = Property<uint>(*ussd, "State");
    }
    return modem;
}

std::optional<InterfacesAdded> ReadInterfacesAdded(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 2) return std::nullopt;
    return InterfacesAdded{arguments.at(0).value<QDBusObjectPath>().path(),
                           qdbus_cast<InterfaceProperties>(arguments.at(1))};
}

std::optional<InterfacesRemoved> ReadInterfacesRemoved(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 2) return std::nullopt;
    return InterfacesRemoved{arguments.at(0).value<QDBusObjectPath>().path(),
                             qdbus_cast<QStringList>(arguments.at(1))};
}

std::optional<PropertiesChanged> ReadPropertiesChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // The standard signal has a third argument, the names of invalidated properties, which is not
    // read; hence at least two are asked for and not exactly two.
    if (arguments.size() < 2) return std::nullopt;
    // The signal's arguments name the interface but not the object, so the path comes from the
    // message itself.
    return PropertiesChanged{message.path(), arguments.at(0).toString(),
                             qdbus_cast<QVariantMap>(arguments.at(1))};
}

}  // namespace ledgerix::modem_manager
