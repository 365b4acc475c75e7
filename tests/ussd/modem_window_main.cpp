// Test entry for the settings window against the ModemManager stand-in: the private bus and
// a virtual X server first, then the toolkit on that display.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "child_process.h"
#include "modem_window_env.h"
#include "platform/services.h"
#include "ui/application.h"
#include "x_session.h"

namespace ledgerix {

namespace {
testing::TempFolder* busFolder = nullptr;
testing::ModemStandIn* standIn = nullptr;
}  // namespace

testing::ModemStandIn& ModemStandInForTheWindow() {
    return *standIn;
}

}  // namespace ledgerix

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const auto folder = std::make_unique<ledgerix::testing::TempFolder>();
    const auto standIn = std::make_unique<ledgerix::testing::ModemStandIn>(folder->path());
    ledgerix::busFolder = folder.get();
    ledgerix::standIn = standIn.get();
    const ledgerix::testing::VirtualDisplay display;
    if (!display.ok()) {
        std::fprintf(stderr, "Xvfb did not start (scripts/install-deps test)\n");
        return 1;
    }
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // No session bus is started for the toolkit on this display (dbus-launch would outlive us).
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ledgerix-tests-no-session-bus", 1);
    // What Save starts (ledgerix /service) is a sanitized build too.
    ::setenv("LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS_FILE, 0);
    const ledgerix::Services none;
    const ledgerix::Application application(argc, argv, none);
    return RUN_ALL_TESTS();
}
