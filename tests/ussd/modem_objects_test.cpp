// ModemManager's objects as every client reads them: a property not carried is none, never
// empty, so that a PropertiesChanged that carries one property keeps what was known of the
// others; and signals of another form are passed over.
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>
#include <QVariant>

#include "platform/dbus/modem_manager_objects.h"

namespace ledgerix::modem_manager {
namespace {

const QString kModem = QString::fromLatin1(kModemInterface);
const QString kGsm = QString::fromLatin1(kModem3gppInterface);
const QString kUssd = QString::fromLatin1(kUssdInterface);

// Reads two property maps: one with all three interfaces, then one with a single property of a
// single interface, where every other field has to come back as none.
TEST(ModemObjects, APropertyNotCarriedIsNoneAndOneCarriedIsTakenAsIs) {
    // The outer key is the interface, the inner one the property. "State" stands under two
    // interfaces, as a signed 8 for the modem and an unsigned 2 for USSD, so the values show that
    // each lands in its own field.
    const ModemProperties whole = ReadModemProperties({
        {kModem,
         {{QStringLiteral("Manufacturer"), QStringLiteral("Huawei ")},
          {QStringLiteral("Model"), QStringLiteral("E3372")},
          {QStringLiteral("State"), 8}}},
        {kGsm,
         {{QStringLiteral("OperatorName"), QStringLiteral("MTS")},
          {QStringLiteral("OperatorCode"), QStringLiteral("25001")}}},
        {kUssd, {{QStringLiteral("State"), 2u}}},
    });
    EXPECT_TRUE(whole.isModem);
    EXPECT_TRUE(whole.hasUssd);
    EXPECT_EQ(whole.manufacturer, QStringLiteral("Huawei "));  // the list trims, not the reading
    EXPECT_EQ(whole.model, QStringLiteral("E3372"));
    EXPECT_EQ(whole.operatorName, QStringLiteral("MTS"));
    EXPECT_EQ(whole.operatorCode, QStringLiteral("25001"));
    EXPECT_EQ(whole.state, 8);
    EXPECT_EQ(whole.ussdState, 2u);

    // What a PropertiesChanged of the 3GPP interface carries: the operator, nothing else.
    const ModemProperties changed =
        ReadModemProperties({{kGsm, {{QStringLiteral("OperatorName"), QStringLiteral("")}}}});
    // These two flags follow from which interfaces are among the keys: only kGsm is here, so both
    // are false.
    EXPECT_FALSE(changed.isModem);
    EXPECT_FALSE(changed.hasUssd);
    // Carried but empty is still a value: an optional holding nothing would not equal QString(),
    // while an empty and a null QString compare equal.
    EXPECT_EQ(changed.operatorName, QString());
    EXPECT_FALSE(changed.operatorCode);
    EXPECT_FALSE(changed.manufacturer);
    EXPECT_FALSE(changed.model);
    // None, not 0: a default number here would overwrite the state already known when the change
    // is merged.
    EXPECT_FALSE(changed.state);
    EXPECT_FALSE(changed.ussdState);
}

// Builds the signals by hand, with no bus, and hands each to its reader; a last message with too
// few arguments goes to all three readers.
TEST(ModemObjects, TheSignalsAreReadOnlyInTheirOwnForm) {
    QDBusMessage added = QDBusMessage::createSignal(QString::fromLatin1(kRootPath),
                                                    QString::fromLatin1(kObjectManagerInterface),
                                                    QStringLiteral("InterfacesAdded"));
    // The object that appeared is named by the first argument, while the message itself comes from
    // the root path. The modem interface has an empty property map and must still be listed.
    added << QVariant::fromValue(
                 QDBusObjectPath(QStringLiteral("/org/freedesktop/ModemManager1/Modem/1")))
          << QVariant::fromValue(InterfaceProperties{{kModem, {}}});
    const auto readAdded = ReadInterfacesAdded(added);
    // ASSERT rather than EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(readAdded);
    EXPECT_EQ(readAdded->path, QStringLiteral("/org/freedesktop/ModemManager1/Modem/1"));
    EXPECT_TRUE(readAdded->interfaces.contains(kModem));

    QDBusMessage removed = QDBusMessage::createSignal(QString::fromLatin1(kRootPath),
                                                      QString::fromLatin1(kObjectManagerInterface),
                                                      QStringLiteral("InterfacesRemoved"));
    // Here the second argument is a plain list of interface names, not a map of their properties.
    removed << QVariant::fromValue(
                   QDBusObjectPath(QStringLiteral("/org/freedesktop/ModemManager1/Modem/1")))
            << QStringList{kModem, kGsm};
    const auto readRemoved = ReadInterfacesRemoved(removed);
    ASSERT_TRUE(readRemoved);
    EXPECT_EQ(readRemoved->interfaces, (QStringList{kModem, kGsm}));

    // PropertiesChanged has no path argument: the object is the one that sends the signal, so the
    // modem's path is given to the message and expected back from the reader.
    QDBusMessage properties = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/ModemManager1/Modem/0"),
        QString::fromLatin1(kPropertiesInterface), QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed properties and the names of the invalidated
    // ones; the last list is empty but still counts as an argument.
    properties << kGsm << QVariantMap{{QStringLiteral("OperatorCode"), QStringLiteral("25020")}}
               << QStringList{};
    const auto readChanged = ReadPropertiesChanged(properties);
    ASSERT_TRUE(readChanged);
    EXPECT_EQ(readChanged->path, QStringLiteral("/org/freedesktop/ModemManager1/Modem/0"));
    EXPECT_EQ(readChanged->interface, kGsm);
    EXPECT_EQ(readChanged->changed.value(QStringLiteral("OperatorCode")).toString(),
              QStringLiteral("25020"));

    // One argument short: none of them.
    QDBusMessage shortOne = QDBusMessage::createSignal(QString::fromLatin1(kRootPath),
                                                       QString::fromLatin1(kObjectManagerInterface),
                                                       QStringLiteral("InterfacesAdded"));
    // The path alone, of the right type, without the interfaces that should follow it.
    shortOne << QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(kRootPath)));
    EXPECT_FALSE(ReadInterfacesAdded(shortOne));
    EXPECT_FALSE(ReadInterfacesRemoved(shortOne));
    EXPECT_FALSE(ReadPropertiesChanged(shortOne));
}

}  // namespace
}  // namespace ledgerix::modem_manager
