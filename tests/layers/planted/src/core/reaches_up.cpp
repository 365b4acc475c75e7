// Planted for the layer check's own test: core reaching up into the window layer.
#include "core/service_state.h"
#include "ui/notification_window.h"
