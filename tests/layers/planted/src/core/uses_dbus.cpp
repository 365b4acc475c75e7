// Planted: core reaching for the D-Bus platform, which is for the window layer and the tools.
#include "platform/dbus/modem_manager_objects.h"
