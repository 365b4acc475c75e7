// Planted, and within the rule: a tool reading ModemManager's objects through the D-Bus
// platform, and making its own calls of the system.
#include <QDBusMessage>
#include "core/service_state.h"
#include "platform/dbus/modem_manager_objects.h"
#include <unistd.h>
