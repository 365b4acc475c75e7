'''A ModemManager stand-in for the ledgerix-ussd tests (python3-dbusmock template).

It serves the object manager at /org/freedesktop/ModemManager1 and one modem at
.../Modem/<index> with the Modem, Modem3gpp and Modem3gpp.Ussd interfaces. Parameters
(JSON, all optional):
  index        the modem's index (0)
  no_modem     true: the object manager holds no modem at all
  state        Modem State (8, registered)
  operator     Modem3gpp OperatorCode ("25001")
  registration Modem3gpp RegistrationState (1, home)
  operator_name  Modem3gpp OperatorName ("")
  manufacturer, model  the Modem's ("Stand-in", "")
  ussd         false: the modem has no Ussd interface
  session      Ussd State at the start (1, idle)
  replies      the replies to Initiate in turn, the last one repeated; a reply is a text, or
               {"error": NAME, "message": TEXT}, or {"sleep": SECONDS} (answers nothing in
               time: the stand-in sleeps, then replies "late"), or {"text": TEXT, "times": N}
               (TEXT N times over: a reply too long for the command line)
Every call is recorded; the Mock interface's GetCalls on the modem shows them. A test
registers the modem late by setting State and RegistrationState through the Properties
interface (the stand-in signals PropertiesChanged, as ModemManager does).

A modem plugged in or out while it runs, as ModemManager announces it (the object manager's
InterfacesAdded with all of the modem's interfaces, InterfacesRemoved): the methods
PlugModem(s parameters) (a JSON object as above) and UnplugModem(i index) of
org.freedesktop.ModemManager1 at the root object.

The failures users meet, as ModemManager gives them: {"error":
"org.freedesktop.ModemManager1.Error.Core.Unauthorized"} (outside the active session),
{"error": "org.freedesktop.ModemManager1.Error.Core.Unsupported"} (no USSD, or LTE only), a
network error such as "org.freedesktop.ModemManager1.Error.MobileEquipment.Unknown", and
{"sleep": N} for no reply in time.
'''

import json

import time

import dbus
import dbusmock

BUS_NAME = 'org.freedesktop.ModemManager1'
MAIN_OBJ = '/org/freedesktop/ModemManager1'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

MODEM = 'org.freedesktop.ModemManager1.Modem'
MODEM_3GPP = 'org.freedesktop.ModemManager1.Modem.Modem3gpp'
USSD = 'org.freedesktop.ModemManager1.Modem.Modem3gpp.Ussd'


def load(mock, parameters):
    def plug(self, text):
        path = add_modem(mock, json.loads(text))
        mock.object_manager_emit_added(path)

    def unplug(self, index):
        path = f"{MAIN_OBJ}/Modem/{int(index)}"
        mock.object_manager_emit_removed(path)
        mock.RemoveObject(path)

    mock.AddMethod(BUS_NAME, 'PlugModem', 's', '', plug)
    mock.AddMethod(BUS_NAME, 'UnplugModem', 'i', '', unplug)
    if parameters.get('no_modem', False):
        return
    add_modem(mock, parameters)


def add_modem(mock, parameters):
    path = f"{MAIN_OBJ}/Modem/{int(parameters.get('index', 0))}"
    mock.AddObject(path, MODEM, {
        'State': dbus.Int32(parameters.get('state', 8)),
        'Manufacturer': dbus.String(parameters.get('manufacturer', 'Stand-in')),
        'Model': dbus.String(parameters.get('model', '')),
    }, [])
    modem = dbusmock.get_object(path)
    modem.AddProperties(MODEM_3GPP, dbus.Dictionary({
        'OperatorCode': dbus.String(parameters.get('operator', '25001')),
        'OperatorName': dbus.String(parameters.get('operator_name', '')),
        'RegistrationState': dbus.UInt32(parameters.get('registration', 1)),
    }, signature='sv'))
    if not parameters.get('ussd', True):
        return path
    modem.AddProperties(USSD, dbus.Dictionary({
        'State': dbus.UInt32(parameters.get('session', 1)),
        'NetworkRequest': '',
        'NetworkNotification': '',
    }, signature='sv'))
    replies = list(parameters.get('replies', ['Баланс: 123,45 р.']))

    def initiate(self, command):
        if self.Get(USSD, 'State') != 1:
            raise dbus.exceptions.DBusException(
                'a USSD session is already active',
                name='org.freedesktop.ModemManager1.Error.Core.WrongState')
        reply = replies.pop(0) if len(replies) > 1 else replies[0]
        if isinstance(reply, dict) and 'times' in reply:
            return dbus.String(reply['text'] * int(reply['times']))
        if isinstance(reply, dict) and 'sleep' in reply:
            time.sleep(float(reply['sleep']))
            return 'late'
        if isinstance(reply, dict):
            raise dbus.exceptions.DBusException(reply.get('message', ''), name=reply['error'])
        return dbus.String(reply)

    def cancel(self):
        self.Set(USSD, 'State', dbus.UInt32(1))

    modem.AddMethod(USSD, 'Initiate', 's', 's', initiate)
    modem.AddMethod(USSD, 'Cancel', '', '', cancel)
    modem.AddMethod(USSD, 'Respond', 's', 's', 'ret = ""')
    return path
