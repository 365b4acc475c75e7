#!/usr/bin/env python3
'''A desktop service that hangs, for the tests of the service under hung peers: it owns the bus
names it is given, takes every method call made to it and never answers one (as a process
stuck in a loop or stopped with SIGSTOP would, except that it goes on reading the bus), and
may send a signal five times a second meanwhile.

    hung_peer.py CALLS_FILE [--flood SIGNAL] [NAME...]

Each call taken is one line in CALLS_FILE: "<monotonic seconds> <interface>.<member>".
SIGNAL is one of
    host        StatusNotifierHostRegistered of org.kde.StatusNotifierWatcher at
                /StatusNotifierWatcher (a tray's watcher says that a host came)
    inhibited   PropertiesChanged of org.freedesktop.Notifications at
                /org/freedesktop/Notifications, Inhibited invalidated (its value to be asked)
Without a NAME it is a client that only sends the signal. The bus is the session bus of
DBUS_SESSION_BUS_ADDRESS.
'''

import os
import sys
import time

import dbus
import dbus.bus
import dbus.lowlevel
import dbus.mainloop.glib
from gi.repository import GLib

FLOODS = {
    'host': ('/StatusNotifierWatcher', 'org.kde.StatusNotifierWatcher',
             'StatusNotifierHostRegistered', None),
    'inhibited': ('/org/freedesktop/Notifications', 'org.freedesktop.DBus.Properties',
                  'PropertiesChanged', 'inhibited'),
}
PER_SECOND = 5


def flood(bus, kind):
    path, interface, member, body = FLOODS[kind]

    def send():
        signal = dbus.lowlevel.SignalMessage(path, interface, member)
        if body == 'inhibited':
            signal.append('org.freedesktop.Notifications',
                          dbus.Dictionary({}, signature='sv'),
                          dbus.Array(['Inhibited'], signature='s'), signature='sa{sv}as')
        bus.send_message(signal)
        return True

    GLib.timeout_add(1000 // PER_SECOND, send)


def main(argv):
    if len(argv) < 2:
        sys.exit('usage: hung_peer.py CALLS_FILE [--flood host|inhibited] [NAME...]')
    calls = open(argv[1], 'a', buffering=1, encoding='utf-8')
    rest = argv[2:]
    kind = None
    if rest[:1] == ['--flood']:
        kind = rest[1]
        rest = rest[2:]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(os.environ['DBUS_SESSION_BUS_ADDRESS'])

    def take(_connection, message):
        if not isinstance(message, dbus.lowlevel.MethodCallMessage):
            return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED
        calls.write(f'{time.monotonic():.3f} {message.get_interface()}.{message.get_member()}\n')
        return dbus.lowlevel.HANDLER_RESULT_HANDLED  # and no reply, ever

    bus.add_message_filter(take)
    for name in rest:
        if bus.request_name(name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != \
                dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
            sys.exit(f'hung_peer.py: cannot own {name}')
    if kind is not None:
        flood(bus, kind)
    GLib.MainLoop().run()


if __name__ == '__main__':
    main(sys.argv)
