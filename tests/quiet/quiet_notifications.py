#!/usr/bin/env python3
"""The stand-in notification server's do-not-disturb, on the session bus of the environment.

    quiet_notifications.py add        gives it the Inhibited property, false
    quiet_notifications.py set true|false
                                      changes it, with the PropertiesChanged signal
"""
import sys

import dbus

NAME = 'org.freedesktop.Notifications'
PATH = '/org/freedesktop/Notifications'


def main():
    bus = dbus.SessionBus()
    mock = dbus.Interface(bus.get_object(NAME, PATH), 'org.freedesktop.DBus.Mock')
    if sys.argv[1] == 'add':
        mock.AddProperty(NAME, 'Inhibited', dbus.Boolean(False))
    elif sys.argv[1] == 'set':
        mock.UpdateProperties(NAME, {'Inhibited': dbus.Boolean(sys.argv[2] == 'true')})
    else:
        sys.exit('usage: quiet_notifications.py add | set true|false')


if __name__ == '__main__':
    main()
