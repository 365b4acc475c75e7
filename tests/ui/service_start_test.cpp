/*
 * Checks what a service start loads from the hive and how its splash looks and ends. WatchSplash
 * queues a look at the window; RunSplash then starts the service and turns the Qt event loop until
 * the cycle leaves its Splash phase, so WatchSplash has to be called first. The queued look fills
 * view_, using the cycle_ and startMs_ that RunSplash sets, and then runs the given close action.
 * Tests compare view_, state and the fake clock's times once RunSplash returns.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <fstream>

#include "core/service_state.h"
#include "core/version.h"
#include "notification_view.h"
#include "registry/hive.h"
#include "ui/application.h"
#include "ui/notification_cycle.h"
#include "ui/notification_window.h"
#include "ui/program.h"
#include "ui_test_support.h"

namespace ledgerix::testing {
namespace {

// What the splash looked like while the event loop ran.
struct SplashView {
    bool seen = false;
    bool visible = false;
    QRect geometry;
    bool panelVisible = false;
    std::string panelCaption;
    QRect panelGeometry;
    bool buttonVisible = false;
    std::int64_t deadlineIn = 0;  // the schedule's deadline, from the start
    // Starts at -1 so that a look that never ran cannot pass for zero file queries.
    int stampQueries = -1;
};

class ServiceStartTest : public UiTest {
  protected:
    ServiceStartTest() {
        state.services = platform.services;
        state.hivePath = registry::HivePath();
    }

    // StartService, then the cycle's splash on the event loop until it is gone; notes the
    // clock then.
    void RunSplash() {
        StartService(state);
        NotificationCycle cycle(state, DisplaySurface(state));
        cycle_ = &cycle;
        startMs_ = platform.clock.MonotonicMs();
        cycle.StartWithSplash();
        // Each turn sleeps until an event arrives and then checks the phase again; a queued tap or
        // the cycle's timer must wake it.
        while (cycle.Phase() == CyclePhase::Splash) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        endedMs_ = platform.clock.MonotonicMs();
        // The cycle is a local that dies on return, so the pointer must not survive it.
        cycle_ = nullptr;
    }

    // Looks at the splash once its loop runs, then closes it as `close` says.
    void WatchSplash(std::function<void()> close) {
        // The zero timer fires once the loop turns, after StartWithSplash(). With context_ as
        // receiver, the call is dropped if the fixture is destroyed first. A failed ASSERT leaves
        // just the lambda, without calling close, and the loop in RunSplash goes on.
        QTimer::singleShot(0, &context_, [this, close] {
            NotificationWindow* f = CurrentNotificationWindow();
            ASSERT_NE(f, nullptr);
            view_.seen = true;
            view_.visible = f->isVisible();
            view_.geometry = f->geometry();
            view_.panelVisible = f->infoPanel()->isVisible();
            view_.panelCaption = f->infoPanel()->Caption();
            view_.panelGeometry = f->infoPanel()->geometry();
            view_.buttonVisible = f->closeButton()->isVisible();
            ASSERT_NE(cycle_, nullptr);
            ASSERT_TRUE(cycle_->Deadline());
            view_.deadlineIn = *cycle_->Deadline() - startMs_;
            view_.stampQueries = platform.files.stampCalls + platform.files.isRegularFileCalls;
            // Comes last, because closing may destroy the window the lines above read.
            if (close) close();
        });
    }

    TempHive hive_;
    ServiceState state;
    QObject context_;
    SplashView view_;
    NotificationCycle* cycle_ = nullptr;
    std::int64_t startMs_ = 0;
    std::int64_t endedMs_ = 0;
};

TEST_F(ServiceStartTest, SplashShowsNameAndVersionAndATapEndsItAtOnce) {
    platform.screen.width = 480;
    platform.screen.height = 640;
    WatchSplash(
        [] { QTest::mouseClick(CurrentNotificationWindow()->closeButton(), Qt::LeftButton); });

    RunSplash();

    ASSERT_TRUE(view_.seen);
    EXPECT_TRUE(view_.visible);
    EXPECT_EQ(view_.geometry, QRect(0, 427, 480, 213));
    EXPECT_TRUE(view_.panelVisible);
    EXPECT_EQ(view_.panelCaption, std::string("Tornvale Ledgerix ") + kVersion);
    EXPECT_EQ(view_.panelGeometry, QRect(5, 5, 470, 203));
    EXPECT_TRUE(view_.buttonVisible);
    EXPECT_EQ(view_.deadlineIn, 3000);
    EXPECT_LT(endedMs_ - startMs_, 3000) << "the tap ends the splash before its deadline";

    EXPECT_EQ(CurrentNotificationWindow(), nullptr);
}

// The one test that waits for the real 3000 ms timer: the clock is at the deadline when the
// timer the cycle armed for it fires, and the splash goes by itself.
TEST_F(ServiceStartTest, SplashEndsByItsTimer) {
    WatchSplash([this] { platform.clock.Pass(3000); });
    RunSplash();
    ASSERT_TRUE(view_.seen);
    EXPECT_EQ(endedMs_ - startMs_, 3000);
    EXPECT_EQ(CurrentNotificationWindow(), nullptr);
}

TEST_F(ServiceStartTest, AnEmptyHiveGivesTheDefaultsAndTheBalanceStateStartsAtZero) {
    // The fraction must survive into countingDay: .25 is a quarter of a day, 06:00, and is exact
    // in binary, so EXPECT_EQ can compare it. The fields below get stale values so that a start
    // which left one untouched would fail.
    platform.clock.Set(40'000.25);
    state.balance.current = 1;
    state.balance.previous = 2;
    state.logStampSeen = FileStamp{};
    state.settings.logPath = "stale";
    state.settings.rubDay = 7;
    state.counter.spentOnCountingDay = 3;
    state.balance.paymentDateText = "01.01.2011";
    WatchSplash(
        [] { QTest::mouseClick(CurrentNotificationWindow()->closeButton(), Qt::LeftButton); });

    RunSplash();

    EXPECT_EQ(state.settings.logPath, "");
    EXPECT_EQ(state.settings.rubDay, 0);
    EXPECT_EQ(state.balance.current, 0.0);
    EXPECT_EQ(state.balance.previous, 0.0);
    EXPECT_FALSE(state.logStampSeen.has_value());
    EXPECT_EQ(state.counter.spentOnCountingDay, 0.0);
    EXPECT_EQ(state.counter.countingDay, 40'000.25);  // an empty store gives the current date-time
    EXPECT_EQ(state.balance.paymentDateText, "нет данных");
}

TEST_F(ServiceStartTest, LoadsTheStoredSettingsAndCounterAndLeavesTheLogAlone) {
    const std::string log = (hive_.folder() / "kam.log").string();
    // The log holds a balance of 100.00, so a current balance of 0 at the end shows that the line
    // was not taken.
    std::ofstream(log) << "12:00:00 s1 100.00 25.03.2011\n";
    hive_.SetLogPath(log);
    hive_.SetRubDay(50);
    hive_.SetLastCountMinus(12.5);
    hive_.SetLastCountDate(40'627.5);
    WatchSplash(
        [] { QTest::mouseClick(CurrentNotificationWindow()->closeButton(), Qt::LeftButton); });

    RunSplash();

    EXPECT_EQ(state.settings.logPath, log);
    EXPECT_EQ(state.settings.rubDay, 50);
    EXPECT_EQ(state.counter.spentOnCountingDay, 12.5);
    EXPECT_EQ(state.counter.countingDay, 40'627.5);
    EXPECT_EQ(view_.stampQueries, 0) << "the log is not looked at during the splash";
    // Counted again after the splash has ended, since view_ holds the count from the moment of the
    // look.
    EXPECT_EQ(platform.files.stampCalls + platform.files.isRegularFileCalls, 0);
    EXPECT_EQ(state.balance.current, 0.0);
}

}  // namespace
}  // namespace ledgerix::testing
