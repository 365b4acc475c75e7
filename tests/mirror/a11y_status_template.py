'''The accessibility bus's status for the notification mirror's tests (python3-dbusmock
template).

It serves org.a11y.Status at /org/a11y/bus under the name org.a11y.Bus on the session bus, as
at-spi2's bus launcher does: whether a screen reader runs. Parameters (JSON, all optional):
  screen_reader   the ScreenReaderEnabled property (default true)
'''

import dbus

BUS_NAME = 'org.a11y.Bus'
MAIN_OBJ = '/org/a11y/bus'
MAIN_IFACE = 'org.a11y.Status'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'IsEnabled': dbus.Boolean(True),
        'ScreenReaderEnabled': dbus.Boolean(parameters.get('screen_reader', True)),
    }, signature='sv'))
