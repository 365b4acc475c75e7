#include "ui/notification_surface_choice.h"

#include <QGuiApplication>
#include <cstdio>

#include "ui/layer_shell_surface.h"
#include "ui/x11_notification_surface.h"

namespace ledgerix {

SurfaceKind ChooseSurfaceKind(bool layerShell, std::string_view qtPlatform) {
    if (layerShell) return SurfaceKind::LayerShell;
    if (qtPlatform == "xcb" || qtPlatform == "offscreen" || qtPlatform == "minimal") {
        return SurfaceKind::X11;
    }
    return SurfaceKind::None;
}

std::unique_ptr<NotificationSurface> ChooseNotificationSurface(const Services& services) {
    if (QGuiApplication::instance() == nullptr) return nullptr;
    std::unique_ptr<LayerShellSurface> layer = LayerShellSurface::Open(services);
    const QByteArray platform = QGuiApplication::platformName().toUtf8();
    switch (ChooseSurfaceKind(layer != nullptr, std::string_view(platform.constData()))) {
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
