#include "platform/qt/qt_screen.h"

#include <QGuiApplication>
#include <QRect>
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

ScreenArea QtScreen::Available() const {
    QScreen* screen = Primary();
    if (screen == nullptr) return {0, 0, kFallbackScreenWidth, kFallbackScreenHeight};
    const QRect area = screen->availableGeometry();
    const double ratio = screen->devicePixelRatio();
    return {DevicePixels(area.x(), ratio), DevicePixels(area.y(), ratio),
            DevicePixels(area.width(), ratio), DevicePixels(area.height(), ratio)};
}

int QtScreen::LogicalDpi() const {
    QScreen* screen = Primary();
    if (screen == nullptr) return kFallbackScreenDpi;
    const int dpi = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
    // A DPI that rounds to 0 or less would be useless for scaling.
    return dpi > 0 ? dpi : kFallbackScreenDpi;
}

}  // namespace ledgerix
