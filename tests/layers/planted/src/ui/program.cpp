// Planted, and within the rule: the program's start makes the Qt services.
#include "platform/qt/qt_desktop_quiet.h"
#include "platform/qt/qt_screen.h"
