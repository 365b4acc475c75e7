'''The Notify calls that the notification server stand-in (python3-dbusmock's
notification_daemon template) took, on the bus of DBUS_SESSION_BUS_ADDRESS: one a line, each
argument with its D-Bus type, e.g.
  s:"Ledgerix" u:0 s:"ledgerix" ... a{sv}:{"desktop-entry": s:"invalid.tornvale.ledgerix", "urgency": y:1} i:-1
Only the calls whose app name is the first argument of this script are shown.
'''

import json
import sys

import dbus

CODES = [
    (dbus.Boolean, 'b'), (dbus.Byte, 'y'), (dbus.Int16, 'n'), (dbus.UInt16, 'q'),
    (dbus.Int32, 'i'), (dbus.UInt32, 'u'), (dbus.Int64, 'x'), (dbus.UInt64, 't'),
    (dbus.Double, 'd'), (dbus.ObjectPath, 'o'), (dbus.Signature, 'g'), (dbus.String, 's'),
]


def typed(value):
    if isinstance(value, dbus.Dictionary):
        items = ', '.join(json.dumps(str(k), ensure_ascii=False) + ': ' + typed(v)
                          for k, v in sorted(value.items()))
        return 'a{%s}:{%s}' % (value.signature, items)
    if isinstance(value, dbus.Array):
        return 'a%s:[%s]' % (value.signature, ', '.join(typed(v) for v in value))
    for kind, code in CODES:
        if isinstance(value, kind):
            shown = json.dumps(str(value), ensure_ascii=False) if code == 's' else str(
                int(value) if code != 'd' else float(value))
            return code + ':' + shown
    return '?:' + repr(value)


def main():
    bus = dbus.SessionBus()
    mock = bus.get_object('org.freedesktop.Notifications', '/org/freedesktop/Notifications')
    for _stamp, args in mock.GetMethodCalls('Notify', dbus_interface='org.freedesktop.DBus.Mock'):
        if str(args[0]) == sys.argv[1]:
            print(' '.join(typed(a) for a in args))


main()
