'''A StatusNotifierWatcher stand-in for the tray tests (python3-dbusmock template).

It serves org.kde.StatusNotifierWatcher at /StatusNotifierWatcher on the session bus, as a
desktop's panel does: items and hosts register with it, it says that a host is there, and it
lists the items as "<bus name><object path>". An item whose bus name leaves the bus is taken
off the list. Parameters (JSON, all optional):
  host    false: no host registered (IsStatusNotifierHostRegistered is false)
Every call is recorded in the log file given to dbusmock.
'''

import dbus

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False

ITEM_PATH = '/StatusNotifierItem'


def item_of(service):
    '''A registration names a bus name (the item at ITEM_PATH) or a bus name and a path.'''
    service = str(service)
    if '/' in service:
        return service[:service.index('/')], service
    return service, service + ITEM_PATH


def register_item(self, service):
    name, item = item_of(service)
    items = list(self.Get(MAIN_IFACE, 'RegisteredStatusNotifierItems'))
    if item in items:
        return
    items.append(item)
    self.Set(MAIN_IFACE, 'RegisteredStatusNotifierItems', dbus.Array(items, signature='s'))
    self.EmitSignal(MAIN_IFACE, 'StatusNotifierItemRegistered', 's', [item])

    def owner_changed(owner):
        if owner:
            return
        left = [i for i in self.Get(MAIN_IFACE, 'RegisteredStatusNotifierItems') if i != item]
        self.Set(MAIN_IFACE, 'RegisteredStatusNotifierItems', dbus.Array(left, signature='s'))
        self.EmitSignal(MAIN_IFACE, 'StatusNotifierItemUnregistered', 's', [item])
        self.watches.pop(item).cancel()

    self.watches[item] = self.connection.watch_name_owner(name, owner_changed)


def register_host(self, _service):
    self.Set(MAIN_IFACE, 'IsStatusNotifierHostRegistered', dbus.Boolean(True))
    self.EmitSignal(MAIN_IFACE, 'StatusNotifierHostRegistered', '', [])


def load(mock, parameters):
    mock.watches = {}
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
        'IsStatusNotifierHostRegistered': dbus.Boolean(parameters.get('host', True)),
        'ProtocolVersion': dbus.Int32(0),
    }, signature='sv'))
    mock.AddMethod(MAIN_IFACE, 'RegisterStatusNotifierItem', 's', '', register_item)
    mock.AddMethod(MAIN_IFACE, 'RegisterStatusNotifierHost', 's', '', register_host)
