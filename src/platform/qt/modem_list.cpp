/*
 * Keeps a map of modems, keyed by object path, in step with what ModemManager says on the bus.
 * Start subscribes to the signals and then asks for the whole object list, whose reply replaces
 * the map; later signals change single entries. The list, additions and property changes go
 * through Take, which decides what counts as a modem and merges the values given. When the
 * service's owner changes, the map is emptied or the list asked for again.
 */
#include "platform/qt/modem_list.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QStringList>

#include "platform/dbus/modem_manager_objects.h"
#include "platform/qt/bus_question.h"

namespace ledgerix {

namespace mm = modem_manager;

namespace {

QString Name(const char* name) {
    return QString::fromLatin1(name);
}

// ModemManager answers at once; one that takes longer is taken for absent until it comes
// again.
constexpr int kModemManagerWaitMs = 10000;

// A property given replaces the one known, without the blanks around it.
void Update(QString& known, const std::optional<QString>& given) {
    // An absent value leaves the known one, so news of one property does not wipe the others; a
    // value given as empty does clear it.
    if (given) known = given->trimmed();
}

}  // namespace

ModemList::ModemList(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    mm::RegisterTypes();
}

void ModemList::Start() {
    if (!bus_.isConnected()) {
        status_ = Status::NoModemManager;
        emit Changed();
        return;
    }
    const QString service = Name(mm::kService);
    const QString root = Name(mm::kRootPath);
    const QString objectManager = Name(mm::kObjectManagerInterface);
    // The signals are connected before the list is asked for, so a modem that appears while the
    // reply is on its way is not missed.
    bus_.connect(service, root, objectManager, QStringLiteral("InterfacesAdded"), this,
                 SLOT(OnAdded(QDBusMessage)));
    bus_.connect(service, root, objectManager, QStringLiteral("InterfacesRemoved"), this,
                 SLOT(OnRemoved(QDBusMessage)));
    // The empty path matches every object of the service, as the modems' paths are not known
    // beforehand; OnPropertiesChanged drops those not in the map.
    bus_.connect(service, QString(), Name(mm::kPropertiesInterface),
                 QStringLiteral("PropertiesChanged"), this,
                 SLOT(OnPropertiesChanged(QDBusMessage)));
    auto* watcher =
        new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &ModemList::OnOwnerChanged);
    // Asked without waiting, one question at a time: a ModemManager that comes again while
    // one is on its way is asked once more after it.
    objects_ = new BusQuestion(
        bus_,
        QDBusMessage::createMethodCall(service, root, objectManager,
                                       QStringLiteral("GetManagedObjects")),
        kModemManagerWaitMs, [this](const QDBusMessage& reply) { OnObjects(reply); }, this);
    objects_->Ask();
}

// An error is no ModemManager; an answer in another form, one that knows no modem.
void ModemList::OnObjects(const QDBusMessage& reply) {
    // Cleared before the reply is read, so modems from an earlier run of the service do not
    // linger, and an error leaves the list empty.
    modems_.clear();
    const mm::ObjectsReply read = mm::ReadManagedObjects(reply);
    for (auto it = read.objects.constBegin(); it != read.objects.constEnd(); ++it) {
        Take(it.key().path(), it.value());
    }
    status_ = read.kind == mm::ObjectsReply::Kind::Error ? Status::NoModemManager : Status::Ready;
    emit Changed();
}

void ModemList::Take(const QString& path, const mm::InterfaceProperties& interfaces) {
    const mm::ModemProperties read = mm::ReadModemProperties(interfaces);
    // A new path must show itself to be a modem, but a known one may be updated by a change that
    // carries only its 3GPP interface.
    if (!read.isModem && !modems_.contains(path)) return;
    Modem& modem = modems_[path];
    modem.path = path;
    Update(modem.manufacturer, read.manufacturer);
    Update(modem.model, read.model);
    Update(modem.operatorName, read.operatorName);
    Update(modem.operatorCode, read.operatorCode);
}

void ModemList::OnAdded(const QDBusMessage& message) {
    const auto added = mm::ReadInterfacesAdded(message);
    if (!added) return;
    Take(added->path, added->interfaces);
    // The signal itself shows that the service is running, even if the list question had failed
    // before.
    status_ = Status::Ready;
    emit Changed();
}

void ModemList::OnRemoved(const QDBusMessage& message) {
    const auto removed = mm::ReadInterfacesRemoved(message);
    // An object can lose one interface and live on, so only the loss of the modem interface drops
    // the entry; an unknown path removes nothing and emits nothing.
    if (removed && removed->interfaces.contains(Name(mm::kModemInterface)) &&
        modems_.remove(removed->path) > 0) {
        emit Changed();
    }
}

void ModemList::OnPropertiesChanged(const QDBusMessage& message) {
    const auto changed = mm::ReadPropertiesChanged(message);
    if (!changed || !modems_.contains(changed->path)) return;
    if (changed->interface != Name(mm::kModemInterface) &&
        changed->interface != Name(mm::kModem3gppInterface)) {
        return;
    }
    Take(changed->path, {{changed->interface, changed->changed}});
    emit Changed();
}

// ModemManager started or ended: what it knows is asked again, or there is nothing.
void ModemList::OnOwnerChanged(const QString&, const QString&, const QString& after) {
    // An empty new owner means the service has left the bus. Otherwise the old map and status
    // stand until OnObjects gets the reply.
    if (after.isEmpty()) {
        modems_.clear();
        status_ = Status::NoModemManager;
        emit Changed();
        return;
    }
    if (objects_ != nullptr) objects_->Ask();
}

QString ModemTitle(const ModemList::Modem& modem) {
    // Trimming removes the joining blank when either part is empty: no manufacturer and model
    // "E3372" give "E3372". With no operator name but the code "25001", the title is "E3372 —
    // 25001".
    QString device = (modem.manufacturer + u' ' + modem.model).trimmed();
    if (device.isEmpty()) device = QString::fromUtf8("Модем");
    const QString network = modem.operatorName.isEmpty() ? modem.operatorCode : modem.operatorName;
    return network.isEmpty() ? device : device + QString::fromUtf8(" — ") + network;
}

}  // namespace ledgerix
