// Test entry for the history window: a private Xvfb, the toolkit on it (xcb), then the tests.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>

#include "core/datetime.h"
#include "history_test_env.h"
#include "registry/hive.h"
#include "ui/application.h"
#include "x_session.h"

namespace ledgerix::testing {

namespace {
// Starts the surroundings the window tests need and publishes them through three file-level
// pointers, which the Test accessors read. main sets up the display first, then the services, then
// the application built on them, and only then runs the tests. TestServices and TestApplication
// dereference their pointers, so they may be called only once main has set them; TestDisplay may
// return null.
Services* services = nullptr;
Application* application = nullptr;
VirtualDisplay* display = nullptr;
}  // namespace

Services& TestServices() {
    return *services;
}
Application& TestApplication() {
    return *application;
}
VirtualDisplay* TestDisplay() {
    return display;
}

// The subtraction makes 1 January 1970 day 0. For 9:00 on 20 March 2026 that gives day 20532, plus
// 32,400,000 ms for the hour.
std::int64_t UtcMs(int year, int month, int day, int hour) {
    constexpr std::int64_t kUnixEpochDay = 25569;
    return (DaysFromEpoch(year, month, day) - kUnixEpochDay) * 86'400'000 +
           std::int64_t{hour} * 3'600'000;
}

bool SeedHistory(const std::string& path, const std::vector<registry::HistoryRow>& rows) {
    auto hive = registry::Hive::Open(path, registry::Hive::Mode::Write);
    if (!hive || !hive->Begin()) return false;
    registry::History history(*hive);
    bool ok = history.Prepare();
    for (const registry::HistoryRow& row : rows) ok = ok && history.Append(row);
    if (!ok) {
        // A failed append takes back the rows before it, so false leaves none of this call's rows
        // behind.
        hive->Rollback();
        return false;
    }
    return hive->Commit();
}

}  // namespace ledgerix::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs neither a display nor the toolkit, so it returns before either is
    // started.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // Declared before the application, so it is destroyed after it: the X server outlives the
    // toolkit connected to it.
    std::unique_ptr<ledgerix::testing::VirtualDisplay> display;
    {
        display = std::make_unique<ledgerix::testing::VirtualDisplay>();
        if (display->ok()) {
            ::setenv("DISPLAY", display->name().c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::unsetenv("WAYLAND_DISPLAY");
            ledgerix::testing::display = display.get();
        } else {
            std::fputs("no Xvfb: the window is tested offscreen\n", stderr);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
    }
    ledgerix::Services services;
    ledgerix::testing::services = &services;
    // The toolkit picks its platform from the environment as it starts, so the variables above
    // must be set by now.
    ledgerix::Application application(argc, argv, services);
    ledgerix::testing::application = &application;
    const int status = RUN_ALL_TESTS();
    ledgerix::testing::display = nullptr;
    return status;
}
