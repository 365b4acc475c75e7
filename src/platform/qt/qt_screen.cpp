/*
 * Answers size and DPI questions from Qt's primary screen, with the fixed fallback values when
 * there is none.
 */
#include "platform/qt/qt_screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include "platform/screen.h"

namespace ledgerix {

namespace {

QScreen* Primary() {
    // The cast gives null both without an application object and with a plain QCoreApplication,
    // which has no screens.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
               ? QGuiApplication::primaryScreen()
               : nullptr;
}

int DevicePixels(int logical, double ratio) {
    // Qt's geometry is in logical pixels: 1366 at a ratio of 1.25 is 1707.5, rounded to 1708.
    return static_cast<int>(std::lround(logical * ratio));
}

}  // namespace

int QtScreen::Width() const {
    QScreen* screen = Primary();
    if (screen == nullptr) return kFallbackScreenWidth;
    return DevicePixels(screen->geometry().width(), screen->devicePixelRatio());
}

int QtScreen::Height() const {
    QScreen* screen = Primary();
    if (screen == nullptr) return kFallbackScreenHeight;
    return DevicePixels(screen->geometry().height(), screen->devicePixelRatio());
}

int QtScreen::LogicalDpi() const {
    QScreen* screen = Primary();
    if (screen == nullptr) return kFallbackScreenDpi;
    const int dpi = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
    // A DPI that rounds to 0 or less would be useless for scaling.
    return dpi > 0 ? dpi : kFallbackScreenDpi;
}

}  // namespace ledgerix
