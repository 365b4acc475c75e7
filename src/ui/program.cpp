#include "ui/program.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QtGlobal>

#include "core/mode_selection.h"
#include "core/service_state.h"
#include "core/window_beside.h"
#include "platform/qt/qt_desktop_quiet.h"
#include "platform/qt/qt_screen.h"
#include "platform/services.h"
#include "registry/hive.h"
#include "ui/application.h"
#include "ui/history_window.h"
#include "ui/settings_window.h"
#include "ui/toolkit_environment.h"

#include <cstdio>
#include <memory>

namespace ledgerix {

void RunSetupMode(Application& application) {
    // The settings window's handlers end the process. Should the loop return all the same,
    // the program ends normally.
    SettingsWindow window(application, registry::HivePath());
    window.Fill();
    application.ShowUntilClosed(window);
}

void RunHistoryMode(Application& application, int argc, char** argv) {
    // Closing the history window ends the loop, and the program.
    HistoryWindow window(application, registry::HivePath());
    window.Start();
    // Opened from the settings window: beside it, where the screen has room.
    for (int i = 2; i < argc; ++i) {
        if (const auto frame = ParseBesideOption(argv[i])) window.PlaceBeside(*frame);
    }
    application.ShowUntilClosed(window);
}

int ProgramMain(int argc, char** argv) {
    const Mode mode = SelectMode(argc, argv);
    // The service needs no display: without one it counts on, shows nothing and hands its
    // notifications to the desktop's notification server. The windows need one.
    const bool display = DisplayAvailable();
    if (!display && mode != Mode::Service) {
        std::fputs(
            "ledgerix: no display to show windows on (neither DISPLAY nor WAYLAND_DISPLAY "
            "is set)\n",
            stderr);
        return 1;
    }
    if (!display) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    // The device services for the rest of the process, filled once Qt is up: Linux's (the
    // user's locale taken from the environment), and the display's screen.
    Services services;
    Application application(argc, argv, services);
    const LinuxPlatform platform;
    QtScreen screen;
    services = platform.services();
    services.screen = &screen;
    const Separators separators = CaptureSeparators(*services.locale);
    application.SetDesktopBus(QDBusConnection::sessionBus());

    // Only the service waits for the desktop's quiet.
    std::unique_ptr<QtDesktopQuiet> quiet;
    if (mode == Mode::Service) {
        quiet = std::make_unique<QtDesktopQuiet>();
        services.quiet = quiet.get();
        RunServiceMode(application, separators, display);
    }
    if (mode == Mode::History) {
        RunHistoryMode(application, argc, argv);
    } else {
        RunSetupMode(application);
    }
    return 0;
}

}  // namespace ledgerix
