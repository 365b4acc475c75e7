/*
 * Keeps a list of ModemManager's modems, keyed by D-Bus object path, and turns an entry into a
 * title. Start subscribes to the service's signals and then asks for all its objects; OnObjects
 * rebuilds the list from the reply, and the signal handlers amend it afterwards. Added objects,
 * changed properties and the full reply all pass through Take, which merges them into the entry.
 * Listeners are told through Changed and read the list together with its status.
 */
#include "ui/modem_list.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QStringList>

#include "platform/qt/bus_question.h"

namespace ledgerix {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ModemManager1");
const QString kRoot = QStringLiteral("/org/freedesktop/ModemManager1");
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kModem = QStringLiteral("org.freedesktop.ModemManager1.Modem");
const QString kModem3gpp = QStringLiteral("org.freedesktop.ModemManager1.Modem.Modem3gpp");

// ModemManager answers at once; one that takes longer is taken for absent until it comes
// again.
constexpr int kModemManagerWaitMs = 10000;

using Interfaces = QMap<QString, QVariantMap>;
using Objects = QMap<QDBusObjectPath, Interfaces>;

// The names of ModemManager's own errors that mean it is not there.
bool IsAbsent(const QString& error) {
    return error == u"org.freedesktop.DBus.Error.ServiceUnknown" ||
           error == u"org.freedesktop.DBus.Error.NameHasNoOwner" ||
           error == u"org.freedesktop.DBus.Error.Disconnected";
}

}  // namespace

}  // namespace ledgerix

// The macro specialises a Qt template and has to stand at global scope, which is why the namespace
// is closed and opened again around it.
Q_DECLARE_METATYPE(ledgerix::Interfaces)
Q_DECLARE_METATYPE(ledgerix::Objects)

namespace ledgerix {

ModemList::ModemList(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<Objects>();
}

void ModemList::Start() {
    // Without a bus nothing is subscribed or asked; listeners learn of it through the same signal
    // as of any other state.
    if (!bus_.isConnected()) {
        status_ = Status::NoModemManager;
        emit Changed();
        return;
    }
    // Subscribed before the question below is asked: a modem that appeared between an earlier
    // question and a later subscription would be missed.
    bus_.connect(kService, kRoot, kObjectManager, QStringLiteral("InterfacesAdded"), this,
                 SLOT(OnAdded(QDBusMessage)));
    bus_.connect(kService, kRoot, kObjectManager, QStringLiteral("InterfacesRemoved"), this,
                 SLOT(OnRemoved(QDBusMessage)));
    // The empty path matches any object, since each modem has a path of its own that is not known
    // yet; OnPropertiesChanged sorts the messages by path.
    bus_.connect(kService, QString(), kProperties, QStringLiteral("PropertiesChanged"), this,
                 SLOT(OnPropertiesChanged(QDBusMessage)));
    auto* watcher =
        new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &ModemList::OnOwnerChanged);
    // Asked without waiting, one question at a time: a ModemManager that comes again while
    // one is on its way is asked once more after it.
    objects_ = new BusQuestion(
        bus_,
        QDBusMessage::createMethodCall(kService, kRoot, kObjectManager,
                                       QStringLiteral("GetManagedObjects")),
        kModemManagerWaitMs, [this](const QDBusMessage& reply) { OnObjects(reply); }, this);
    objects_->Ask();
}

void ModemList::OnObjects(const QDBusMessage& reply) {
    // Emptied first, so modems that vanished since the last reply do not linger and an error
    // leaves an empty list.
    modems_.clear();
    // The signature is checked before the cast; it also ensures that there is a first argument to
    // take.
    if (reply.type() == QDBusMessage::ErrorMessage || reply.signature() != u"a{oa{sa{sv}}}") {
        status_ = IsAbsent(reply.errorName()) || reply.type() == QDBusMessage::ErrorMessage
                      ? Status::NoModemManager
                      : Status::Ready;
        emit Changed();
        return;
    }
    const Objects objects = qdbus_cast<Objects>(reply.arguments().front());
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        Take(it.key().path(), it.value());
    }
    status_ = Status::Ready;
    emit Changed();
}

void ModemList::Take(const QString& path, const Interfaces& interfaces) {
    // ModemManager exports other objects too, such as SIMs, and these are skipped. A known path is
    // let through without the modem interface, because a property change may bring only the 3GPP
    // part.
    if (!interfaces.contains(kModem) && !modems_.contains(path)) return;
    Modem& modem = modems_[path];
    modem.path = path;
    const QVariantMap general = interfaces.value(kModem);
    // Only keys that are present overwrite: a change carrying just OperatorName leaves
    // manufacturer, model and code as they were. A key present with an empty value does clear its
    // field.
    if (general.contains(QStringLiteral("Manufacturer"))) {
        modem.manufacturer = general.value(QStringLiteral("Manufacturer")).toString().trimmed();
    }
    if (general.contains(QStringLiteral("Model"))) {
        modem.model = general.value(QStringLiteral("Model")).toString().trimmed();
    }
    // A missing interface yields an empty map, so the operator fields stay untouched.
    const QVariantMap gsm = interfaces.value(kModem3gpp);
    if (gsm.contains(QStringLiteral("OperatorName"))) {
        modem.operatorName = gsm.value(QStringLiteral("OperatorName")).toString().trimmed();
    }
    if (gsm.contains(QStringLiteral("OperatorCode"))) {
        modem.operatorCode = gsm.value(QStringLiteral("OperatorCode")).toString().trimmed();
    }
}

void ModemList::OnAdded(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 2) return;
    const QString path = arguments.at(0).value<QDBusObjectPath>().path();
    Take(path, qdbus_cast<Interfaces>(arguments.at(1)));
    // The signal itself shows that the service is running, so this need not wait for the reply to
    // Start's question.
    status_ = Status::Ready;
    emit Changed();
}

void ModemList::OnRemoved(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 2) return;
    const QString path = arguments.at(0).value<QDBusObjectPath>().path();
    // An object can lose other interfaces and remain a modem, so only the loss of the modem
    // interface drops the entry. remove returns 0 for an unknown path, and then nothing is
    // announced.
    if (qdbus_cast<QStringList>(arguments.at(1)).contains(kModem) && modems_.remove(path) > 0) {
        emit Changed();
    }
}

void ModemList::OnPropertiesChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // The subscription covers all paths, so changes of objects that are not listed end here.
    if (arguments.size() < 2 || !modems_.contains(message.path())) return;
    const QString interface = arguments.at(0).toString();
    if (interface != kModem && interface != kModem3gpp) return;
    // Wrapped as a map of one interface so that Take does the merging, as it does for whole
    // objects.
    Take(message.path(), {{interface, qdbus_cast<QVariantMap>(arguments.at(1))}});
    emit Changed();
}

// ModemManager started or ended: what it knows is asked again, or there is nothing.
void ModemList::OnOwnerChanged(const QString&, const QString&, const QString& after) {
    // An empty new owner means the name has left the bus.
    if (after.isEmpty()) {
        modems_.clear();
        status_ = Status::NoModemManager;
        emit Changed();
        return;
    }
    // When the name passes straight to a new owner, the old list stays up until OnObjects replaces
    // it. The pointer is null if no question was ever set up.
    if (objects_ != nullptr) objects_->Ask();
}

QString ModemTitle(const ModemList::Modem& modem) {
    // Trimming removes the joining space when either part is empty.
    QString device = (modem.manufacturer + u' ' + modem.model).trimmed();
    if (device.isEmpty()) device = QString::fromUtf8("Модем");
    // The network's name is preferred and its code stands in: manufacturer "A", model "B1", no
    // name and code "12345" give "A B1 — 12345". With neither, the title is the device alone.
    const QString network = modem.operatorName.isEmpty() ? modem.operatorCode : modem.operatorName;
    return network.isEmpty() ? device : device + QString::fromUtf8(" — ") + network;
}

}  // namespace ledgerix
