// Planted, and within the rule: the window layer over the layers below, with Qt.
#include <QWidget>
#include "core/service_state.h"
#include "platform/qt/bus_question.h"
#include "registry/hive.h"
#include "store/service_store.h"
#include "ui/notification_window.h"
#include "platform/dbus/modem_manager_objects.h"
