/*
 * Edits the process environment for Qt and tests it for a display; both treat an empty variable as
 * unset.
 */
#include "ui/toolkit_environment.h"

#include <QByteArray>
#include <QtGlobal>

namespace ledgerix {

void PrepareToolkitEnvironment() {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", QByteArray("0"));
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_DEVICE_PIXEL_RATIO",
                             "QT_AUTO_SCREEN_SCALE_FACTOR"}) {
        qunsetenv(name);
    }
    // With WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0 this picks xcb; a platform already named, or
    // just one display, leaves the choice alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", QByteArray("xcb"));
    }
}

bool DisplayAvailable() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace ledgerix
