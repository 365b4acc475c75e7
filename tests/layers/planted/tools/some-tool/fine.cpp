// Planted, and within the rule: a tool reading ModemManager's objects through the D-Bus
// platform.
#include <QDBusMessage>
#include "core/service_state.h"
#include "platform/dbus/modem_manager_objects.h"
