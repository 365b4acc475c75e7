'''What a desktop's tray host does with a StatusNotifierItem, for the tray tests.

  tray_item.py item                the first item the watcher lists ("<bus name><path>"), or
                                   nothing (exit 1)
  tray_item.py tooltip ITEM        the item's tooltip text (the title of its ToolTip)
  tray_item.py click ITEM LABEL    sends "clicked" to the item of its menu whose label is LABEL
  tray_item.py names               the names on the bus, one a line

The bus is the session bus of DBUS_SESSION_BUS_ADDRESS. Any failure is one line on stderr and
exit status 1.
'''

import sys

import dbus

WATCHER = 'org.kde.StatusNotifierWatcher'
ITEM = 'org.kde.StatusNotifierItem'
MENU = 'com.canonical.dbusmenu'
PROPERTIES = 'org.freedesktop.DBus.Properties'


def split_item(item):
    slash = item.index('/')
    return item[:slash], item[slash:]


def first_item(bus):
    watcher = bus.get_object(WATCHER, '/StatusNotifierWatcher')
    items = watcher.Get(WATCHER, 'RegisteredStatusNotifierItems', dbus_interface=PROPERTIES)
    if not items:
        sys.exit(1)
    print(items[0])


def tooltip(bus, item):
    name, path = split_item(item)
    _icon, _pixmaps, title, _text = bus.get_object(name, path).Get(
        ITEM, 'ToolTip', dbus_interface=PROPERTIES)
    print(title)


def find_label(layout, label):
    '''The id of the entry with that label in a GetLayout tree (underscores are mnemonics).'''
    ident, properties, children = layout
    if str(properties.get('label', '')).replace('_', '') == label:
        return int(ident)
    for child in children:
        found = find_label(child, label)
        if found is not None:
            return found
    return None


def click(bus, item, label):
    name, path = split_item(item)
    menu_path = bus.get_object(name, path).Get(ITEM, 'Menu', dbus_interface=PROPERTIES)
    menu = bus.get_object(name, menu_path)
    _revision, layout = menu.GetLayout(0, -1, dbus.Array([], signature='s'), dbus_interface=MENU)
    ident = find_label(layout, label)
    if ident is None:
        sys.exit(f'tray_item.py: no menu entry "{label}"')
    try:
        menu.Event(dbus.Int32(ident), 'clicked', dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                   dbus_interface=MENU)
    except dbus.exceptions.DBusException as error:
        # An entry that ends the program ("Выход") may end it before the reply goes out: the
        # click was delivered all the same, and the caller checks what it did.
        if error.get_dbus_name() != 'org.freedesktop.DBus.Error.NoReply':
            raise


def main(argv):
    bus = dbus.SessionBus()
    command = argv[1] if len(argv) > 1 else ''
    if command == 'item' and len(argv) == 2:
        first_item(bus)
    elif command == 'tooltip' and len(argv) == 3:
        tooltip(bus, argv[2])
    elif command == 'click' and len(argv) == 4:
        click(bus, argv[2], argv[3])
    elif command == 'names' and len(argv) == 2:
        for name in bus.list_names():
            print(name)
    else:
        sys.exit('tray_item.py: usage: item | tooltip ITEM | click ITEM LABEL | names')


if __name__ == '__main__':
    try:
        main(sys.argv)
    except dbus.exceptions.DBusException as error:
        sys.exit(f'tray_item.py: {error.get_dbus_name()}: {error.get_dbus_message()}')
