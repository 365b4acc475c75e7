// Planted: a window that makes a Qt service of the platform itself, instead of the program's
// start (the Qt helpers are fine).
#include "platform/qt/qt_screen.h"
#include "platform/qt/bus_question.h"
