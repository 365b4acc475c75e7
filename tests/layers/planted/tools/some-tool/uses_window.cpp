// Planted: a tool using the window layer, the test doubles, a climb out of its folder and
// the window toolkit (Qt's core and D-Bus modules are fine).
#include "core/service_state.h"
#include "local.h"
#include "ui/application.h"
#include "platform/fakes/fake_platform.h"
#include "../../src/ui/notification_window.h"
#include <QDBusMessage>
#include <QTimer>
#include <QWidget>
#include "store/service_store.h"
