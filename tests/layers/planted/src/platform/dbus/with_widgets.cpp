// Planted: the D-Bus platform reaching for the window toolkit (QtDBus itself is fine).
#include <QDBusMessage>
#include <QWidget>
#include "platform/services.h"
