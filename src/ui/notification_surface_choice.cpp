/*
 * Picks the kind of surface from three facts about the session, then builds it. The layer shell is
 * opened before the choice, because whether it opened is one of those facts, and the opened object
 * itself is returned when it wins. A null result means no surface, which is also what a missing
 * QGuiApplication gives, without a message.
 */
#include "ui/notification_surface_choice.h"

#include <QGuiApplication>
#include <cstdio>

#include "ui/layer_shell_surface.h"
#include "ui/x11_notification_surface.h"

namespace ledgerix {

namespace {

// Qt's platforms without a screen: the tests', whose windows are drawn nowhere.
bool Screenless(std::string_view qtPlatform) {
    return qtPlatform == "offscreen" || qtPlatform == "minimal";
}

}  // namespace

SurfaceKind ChooseSurfaceKind(bool display, bool layerShell, std::string_view qtPlatform) {
    if (!display) return SurfaceKind::None;
    // Tested ahead of the layer shell, so "offscreen" gives X11 even with layerShell true.
    if (Screenless(qtPlatform)) return SurfaceKind::X11;
    if (layerShell) return SurfaceKind::LayerShell;
    if (qtPlatform == "xcb") return SurfaceKind::X11;
    return SurfaceKind::None;
}

std::unique_ptr<NotificationSurface> ChooseNotificationSurface(const Services& services,
                                                               bool display) {
    if (QGuiApplication::instance() == nullptr) return nullptr;
    if (!display) {
        std::fputs(
            "ledgerix: no display (neither WAYLAND_DISPLAY nor DISPLAY is set) to show the "
            "notifications on; they go to the desktop's notification server for this run\n",
            stderr);
        std::fflush(stderr);
        return nullptr;
    }
    // Kept in a local because qtPlatform only points into these bytes and is read until the choice
    // is made.
    const QByteArray platform = QGuiApplication::platformName().toUtf8();
    const std::string_view qtPlatform(platform.constData());
    // A test run from a Wayland session leaves the desktop's compositor alone.
    std::unique_ptr<LayerShellSurface> layer =
        Screenless(qtPlatform) ? nullptr : LayerShellSurface::Open(services);
    // With "wayland" and no layer shell the choice is None, and control leaves the switch for the
    // message below.
    switch (ChooseSurfaceKind(display, layer != nullptr, qtPlatform)) {
        case SurfaceKind::LayerShell:
            return layer;
        case SurfaceKind::X11:
            return std::make_unique<X11NotificationSurface>(services);
        case SurfaceKind::None:
            break;
    }
    std::fprintf(stderr,
                 "ledgerix: no Wayland layer shell and no X11 display to show the "
                 "notifications on (the windows run on Qt's \"%s\"); they go to the "
                 "desktop's notification server for this run\n",
                 platform.constData());
    std::fflush(stderr);
    return nullptr;
}

}  // namespace ledgerix
