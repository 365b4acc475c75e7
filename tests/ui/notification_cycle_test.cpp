#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/datetime.h"
#include "core/service_state.h"
#include "notification_view.h"
#include "platform/services.h"
#include "registry/hive.h"
#include "ui/application.h"
#include "ui/notification_cycle.h"
#include "ui/notification_window.h"
#include "ui_test_support.h"

namespace ledgerix::testing {
namespace {

// The cycle after the splash, over a real log file, with the dialer's writes made at chosen
// polls. It runs for a fixed number of polls.
class NotificationCycleTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        state.services = platform.services;
        platform.clock.Set(DaysSince1899Of(CalendarTime{2011, 3, 1, 12, 0, 0, 0}));
        log_ = (hive_.folder() / "kam.log").string();
        FreshState();
    }

    // The state as the service has it at start, on the same services: the log and a budget
    // of 50 chosen, nothing spent on the counting day, which begins now.
    void FreshState() {
        const Services services = state.services;
        state = ServiceState{};
        state.services = services;
        state.hivePath = registry::HivePath();
        state.settings.logPath = log_;
        state.settings.rubDay = 50;
        state.counter.countingDay = platform.clock.value;
    }

    void Append(const std::string& line) { std::ofstream(log_, std::ios::app) << line << "\n"; }

    std::uintmax_t LogSize() const { return std::filesystem::file_size(log_); }

    // Runs `polls` polls as the cycle makes them where the log is polled (a wait of 100 ms,
    // a look at the log, and a notification's deadlines when it brought one); before poll n
    // (counted from 1) the dialer writes writes[n].
    void RunPolls(int polls, const std::map<int, std::string>& writes) {
        NotificationCycle cycle(state, DisplaySurface(state));
        for (int poll = 1; poll <= polls; ++poll) {
            if (const auto it = writes.find(poll); it != writes.end()) Append(it->second);
            platform.clock.Pass(100);
            cycle.LookAtLog();
            RunDeadlines(platform.clock, cycle);
        }
    }

    TempHive hive_;
    std::string log_;
    ServiceState state;
};

TEST_F(NotificationCycleTest, PollsEvery100MsAndShowsNothingWithoutAChange) {
    FrameRecorder recorder(platform.clock);
    RunPolls(5, {});  // no log at all
    EXPECT_EQ(recorder.Waits(), std::vector<int>(5, 100));
    for (const Frame& f : recorder.frames) EXPECT_FALSE(f.window);
    EXPECT_EQ(CurrentNotificationWindow(), nullptr);
}

TEST_F(NotificationCycleTest, EveryChangeGetsAFreshWindowAndTheCycleGoesOn) {
    FrameRecorder recorder(platform.clock);
    RunPolls(8, {{1, "12:00:00 s1 100.00 25.03.2011"},  // from nothing: a top-up of 100
                 {3, "12:01:00 s1 87.50 25.03.2011"},   // a debit of 12.5
                 {5, "12:02:00 s1 not-a-number 26.03.2011"},
                 {7, "12:03:00 s1 187.50 02.03.2011"}});  // a top-up, payment date tomorrow

    std::vector<Frame> first;  // the first frame of every notification
    bool inNotification = false;
    for (const Frame& f : recorder.frames) {
        if (f.ms == 100 && !f.window) {
            inNotification = false;
            continue;
        }
        if (!inNotification) first.push_back(f);
        inNotification = true;
    }
    ASSERT_EQ(first.size(), 3u);
    for (const Frame& f : first) {
        EXPECT_EQ(f.ms, 3000);
        EXPECT_TRUE(f.visible);
        EXPECT_FALSE(f.seenBefore) << "each notification comes in a window of its own";
    }
    EXPECT_EQ(first[0].change, "Счет пополнен на: 100 руб");
    EXPECT_EQ(first[1].change, "Списано: 12.5 руб");
    EXPECT_EQ(first[1].balance, "Баланс: 87.5 руб");
    EXPECT_EQ(first[1].bar, 76);
    EXPECT_EQ(first[2].change, "Счет пополнен на: 100 руб");
    EXPECT_EQ(first[2].date, "Дата действия платежа: 02.03.2011");

    EXPECT_EQ(recorder.FramesOf(3000).size(), 4u) << "three pauses and one warning";
    EXPECT_EQ(state.counter.spentOnCountingDay, 12.5);
    EXPECT_EQ(LogSize(), 0u) << "the log is emptied after the last change";
    EXPECT_EQ(CurrentNotificationWindow(), nullptr);
    EXPECT_EQ(recorder.frames.back().ms, 100);
    EXPECT_FALSE(recorder.frames.back().window);
}

// Without a surface (a session with nothing to show bands on) the cycle keeps every time of the
// schedule, counts and takes the lines, and still hands each notification to the mirror.
TEST_F(NotificationCycleTest, WithoutASurfaceTheCycleKeepsItsTimesAndShowsNothing) {
    const auto Cycled = [&](std::unique_ptr<NotificationSurface> surface) {
        FreshState();
        NotificationCycle cycle(state, std::move(surface));
        std::vector<std::int64_t> deadlines;
        std::vector<CyclePhase> phases;
        const std::int64_t start = platform.clock.MonotonicMs();
        cycle.StartWithSplash();
        const auto Walk = [&] {
            while (const auto deadline = cycle.Deadline()) {
                deadlines.push_back(*deadline - start);
                phases.push_back(cycle.Phase());
                EXPECT_EQ(CurrentNotificationWindow() != nullptr, cycle.Surface() != nullptr);
                platform.clock.Pass(static_cast<int>(*deadline - platform.clock.MonotonicMs()));
                cycle.DeadlineReached();
            }
        };
        Walk();
        Append("12:00:00 s1 100.00 03.03.2011");
        Append("12:00:01 s1 90.00 02.03.2011");  // the payment date tomorrow: the warning
        platform.clock.Pass(100);
        cycle.LookAtLog();
        Walk();
        EXPECT_EQ(LogSize(), 0u);
        EXPECT_EQ(state.counter.spentOnCountingDay, 10.0);
        EXPECT_EQ(cycle.Phase(), CyclePhase::Idle);
        EXPECT_EQ(CurrentNotificationWindow(), nullptr);
        return std::make_pair(deadlines, phases);
    };
    const auto shown = Cycled(DisplaySurface(state));
    const auto none = Cycled(nullptr);
    EXPECT_EQ(none, shown) << "the same deadlines, in the same phases";
    ASSERT_GE(none.second.size(), 3u);
    EXPECT_EQ(none.second[0], CyclePhase::Splash);
    EXPECT_EQ(none.second[1], CyclePhase::Shown);
    EXPECT_EQ(none.second[2], CyclePhase::Warning);
}

// Lines that arrive while a window is up are read and counted at once; the window in front
// keeps its full time and its texts, and when it is gone one more notification shows the net
// change since it, whichever phase the lines came in.
TEST_F(NotificationCycleTest, LinesDuringAWindowAreCountedAtOnceAndShownAsOneAfterIt) {
    const struct {
        const char* phase;
        int after;  // ms after the window came, when the lines come
        CyclePhase in;
    } cases[] = {{"shown", 1000, CyclePhase::Shown},
                 {"warning", 4000, CyclePhase::Warning},
                 {"sliding", 3150, CyclePhase::Sliding}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        FreshState();
        const Services& device = app.services();
        NotificationCycle cycle(state, DisplaySurface(state));
        Append("12:00:00 s1 100.00 03.03.2011");  // a payment date two days ahead: no warning
        if (std::string(c.phase) == "warning") Append("12:00:01 s1 100.00 02.03.2011");
        cycle.LookAtLog();
        NotificationWindow* front = CurrentNotificationWindow();
        ASSERT_NE(front, nullptr);
        const std::string frontChange = front->changeLabel()->Caption();
        const std::int64_t came = device.clock->MonotonicMs();

        // Walk the deadlines up to the moment the lines come, then read them.
        while (cycle.Deadline() && *cycle.Deadline() - came <= c.after) {
            platform.clock.Pass(static_cast<int>(*cycle.Deadline() - device.clock->MonotonicMs()));
            cycle.DeadlineReached();
        }
        platform.clock.Pass(static_cast<int>(came + c.after - device.clock->MonotonicMs()));
        const auto deadline = cycle.Deadline();
        const CyclePhase phase = cycle.Phase();
        ASSERT_EQ(phase, c.in);
        Append("12:00:02 s1 90.00 25.03.2011");
        Append("12:00:03 s1 95.00 25.03.2011");
        Append("12:00:04 s1 85.00 25.03.2011");
        cycle.LookAtLog();
        EXPECT_EQ(LogSize(), 0u) << "read at once";
        EXPECT_EQ(state.counter.spentOnCountingDay, 20.0) << "counted at once";
        EXPECT_EQ(CurrentNotificationWindow(), front);
        EXPECT_EQ(front->changeLabel()->Caption(), frontChange);
        EXPECT_EQ(cycle.Deadline(), deadline) << "the window in front keeps its time";
        EXPECT_EQ(cycle.Phase(), phase);

        // The window in front goes its way; the next one comes at once, with the net change.
        NotificationWindow* next = nullptr;
        while (cycle.Deadline() && next == nullptr) {
            platform.clock.Pass(static_cast<int>(*cycle.Deadline() - device.clock->MonotonicMs()));
            cycle.DeadlineReached();
            if (CurrentNotificationWindow() != nullptr && CurrentNotificationWindow() != front) {
                next = CurrentNotificationWindow();
            }
        }
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->changeLabel()->Caption(), "Списано: 15 руб");
        EXPECT_EQ(next->balanceLabel()->Caption(), "Баланс: 85 руб");
        RunDeadlines(platform.clock, cycle);
        EXPECT_EQ(CurrentNotificationWindow(), nullptr);
        EXPECT_EQ(cycle.Phase(), CyclePhase::Idle);
    }
}

// While the desktop is quiet (its active window full screen, or do-not-disturb) a change is
// read, counted and taken from the log at once, but no window comes; when the desktop says the
// quiet is over, one window shows the net change of all that came meanwhile. The payment
// warning comes through the quiet.
TEST_F(NotificationCycleTest, WhileTheDesktopIsQuietChangesAreCountedAndShownAsOneAfterIt) {
    const struct {
        const char* what;
        bool fullScreen;
        bool doNotDisturb;
    } cases[] = {
        {"full screen", true, false}, {"do-not-disturb", false, true}, {"both", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshState();
        NotificationCycle cycle(state, DisplaySurface(state));
        cycle.Start();
        Append("12:00:00 s1 100.00 25.03.2011");
        cycle.LookAtLog();
        ASSERT_NE(CurrentNotificationWindow(), nullptr) << "not quiet yet";
        RunDeadlines(platform.clock, cycle);

        platform.quiet.fullScreen = c.fullScreen;
        platform.quiet.doNotDisturb = c.doNotDisturb;
        platform.quiet.Tell();
        QCoreApplication::processEvents();
        for (const char* line : {"12:01:00 s1 90.00 25.03.2011", "12:02:00 s1 95.00 25.03.2011",
                                 "12:03:00 s1 85.00 25.03.2011"}) {
            Append(line);
            platform.clock.Pass(100);
            cycle.LookAtLog();
            RunDeadlines(platform.clock, cycle);
            EXPECT_EQ(CurrentNotificationWindow(), nullptr) << "the window waits: " << line;
            EXPECT_EQ(LogSize(), 0u) << "read at once";
        }
        EXPECT_EQ(state.counter.spentOnCountingDay, 20.0) << "counted at once";
        EXPECT_EQ(state.balance.current, 85.0);
        EXPECT_EQ(cycle.Phase(), CyclePhase::Idle);
        EXPECT_FALSE(cycle.Deadline()) << "nothing to wait for but the desktop's word";

        platform.quiet.fullScreen = false;
        platform.quiet.doNotDisturb = false;
        platform.quiet.Tell();
        QCoreApplication::processEvents();
        NotificationWindow* after = CurrentNotificationWindow();
        ASSERT_NE(after, nullptr) << "the quiet is over";
        EXPECT_EQ(after->changeLabel()->Caption(), "Списано: 15 руб");
        EXPECT_EQ(after->balanceLabel()->Caption(), "Баланс: 85 руб");
        RunDeadlines(platform.clock, cycle);
        EXPECT_EQ(CurrentNotificationWindow(), nullptr);
        cycle.LookAtLog();
        EXPECT_EQ(CurrentNotificationWindow(), nullptr) << "one window for all that waited";
        EXPECT_EQ(cycle.Phase(), CyclePhase::Idle);
    }
}

TEST_F(NotificationCycleTest, ThePaymentWarningComesThroughTheQuiet) {
    platform.quiet.fullScreen = true;
    platform.quiet.doNotDisturb = true;
    NotificationCycle cycle(state, DisplaySurface(state));
    cycle.Start();
    Append("12:00:00 s1 100.00 25.03.2011");
    cycle.LookAtLog();
    EXPECT_EQ(CurrentNotificationWindow(), nullptr);
    // The payment date tomorrow: the warning is due.
    Append("12:01:00 s1 90.00 02.03.2011");
    platform.clock.Pass(100);
    cycle.LookAtLog();
    NotificationWindow* shown = CurrentNotificationWindow();
    ASSERT_NE(shown, nullptr);
    // The net change since the last one shown (none): from 0, the waiting top-up included.
    EXPECT_EQ(shown->changeLabel()->Caption(), "Счет пополнен на: 90 руб");
    EXPECT_EQ(shown->dateLabel()->Caption(), "Дата действия платежа: 02.03.2011");
    RunDeadlines(platform.clock, cycle);
    EXPECT_EQ(CurrentNotificationWindow(), nullptr);
    EXPECT_EQ(cycle.Phase(), CyclePhase::Idle);
}

// Watched by the kernel, the cycle looks at the log only when told, and every 10 s at idle;
// a change it could not take (the dialer held the log's lock) is looked at again after
// 100 ms, for the kernel may say nothing more about it.
TEST_F(NotificationCycleTest, WatchedByTheKernelItLooksAgainSoonOnlyForWhatItCouldNotTake) {
    if (const char* watch = std::getenv("LEDGERIX_WATCH"); watch != nullptr) {
        GTEST_SKIP() << "LEDGERIX_WATCH is set";
    }
    Append("12:00:00 s1 100.00 25.03.2011");
    NotificationCycle cycle(state, DisplaySurface(state));
    cycle.Start();
    platform.clock.Pass(100);
    cycle.LookAtLog();
    RunDeadlines(platform.clock, cycle);
    cycle.LookAtLog();  // the emptied log, read once more
    EXPECT_EQ(cycle.LookInterval(), std::chrono::milliseconds(10'000));

    const int dialer = ::open(log_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(dialer, 0);
    ASSERT_EQ(::flock(dialer, LOCK_EX), 0);
    Append("12:01:00 s1 90.00 25.03.2011");
    cycle.LookAtLog();
    EXPECT_EQ(CurrentNotificationWindow(), nullptr);
    EXPECT_EQ(cycle.LookInterval(), std::chrono::milliseconds(100));
    ::close(dialer);
    cycle.LookAtLog();
    EXPECT_NE(CurrentNotificationWindow(), nullptr);
    EXPECT_EQ(state.counter.spentOnCountingDay, 10.0);
    RunDeadlines(platform.clock, cycle);
}

// A look that fails (here: the dialer holds the log's lock) is tried again after pauses that
// grow from 100 ms to 0.8 s, however often the watch speaks meanwhile: each failed look's own
// open and close of the log, or the dialer's writes, once set off the next look at once, a
// core spent for as long as the lock was held. What waited is counted at the first look after
// the lock is let go, and once the looks succeed the watch's word is acted on at once again.
TEST_F(NotificationCycleTest, AFailingLookPausesBeforeTheNextWhateverTheWatchSays) {
    struct SavedWatchSetting {
        std::optional<std::string> value;
        SavedWatchSetting() {
            if (const char* set = std::getenv("LEDGERIX_WATCH")) value = set;
        }
        ~SavedWatchSetting() {
            if (value) {
                ::setenv("LEDGERIX_WATCH", value->c_str(), 1);
            } else {
                ::unsetenv("LEDGERIX_WATCH");
            }
        }
    } saved;
    const Services& device = app.services();
    const auto Now = [&] { return device.clock->MonotonicMs(); };
    const auto PassUntil = [&](std::int64_t ms) {
        platform.clock.Pass(static_cast<int>(std::max<std::int64_t>(0, ms - Now())));
    };
    for (const bool kernel : {true, false}) {
        SCOPED_TRACE(kernel ? "watched by the kernel" : "polled");
        ::setenv("LEDGERIX_WATCH", kernel ? "kernel" : "poll", 1);
        FreshState();
        std::ofstream(log_, std::ios::trunc) << "12:00:00 s1 100.00 25.03.2011\n";
        NotificationCycle cycle(state, DisplaySurface(state));
        cycle.Start();
        PassUntil(cycle.NextLookMs());
        cycle.LookDue();
        RunDeadlines(platform.clock, cycle);
        ASSERT_EQ(state.balance.current, 100.0);
        QCoreApplication::processEvents();  // the watch's word of the service's own cut

        const int dialer = ::open(log_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(dialer, 0);
        ASSERT_EQ(::flock(dialer, LOCK_EX), 0);
        const auto Write = [&](const std::string& line) {
            const std::string text = line + "\n";
            ASSERT_EQ(::write(dialer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        };
        Write("12:01:00 s1 90.00 25.03.2011");
        QCoreApplication::processEvents();
        if (kernel) {
            EXPECT_TRUE(state.lookFailed) << "the watch's word brought no look";
        } else {
            PassUntil(cycle.NextLookMs());
            cycle.LookDue();
        }
        ASSERT_TRUE(state.lookFailed);

        std::vector<std::int64_t> pauses;
        std::int64_t last = Now();
        for (int look = 1; look <= 7; ++look) {
            const std::int64_t next = cycle.NextLookMs();
            // Halfway through the pause the dialer writes on under its lock.
            PassUntil(last + (next - last) / 2);
            Write("12:01:0" + std::to_string(look) + " s1 90.00 25.03.2011");
            QCoreApplication::processEvents();
            EXPECT_EQ(cycle.NextLookMs(), next) << "the watch set off a look at pause " << look;
            PassUntil(next);
            cycle.LookDue();
            EXPECT_TRUE(state.lookFailed);
            pauses.push_back(Now() - last);
            last = Now();
        }
        EXPECT_EQ(pauses, (std::vector<std::int64_t>{100, 200, 400, 800, 800, 800, 800}));
        EXPECT_EQ(state.counter.spentOnCountingDay, 0.0);

        // Let go in the middle of a pause; a line after that wakes the watch, and still waits
        // for the pause's end.
        PassUntil(last + 300);
        ::close(dialer);
        const std::int64_t released = Now();
        Append("12:02:00 s1 85.00 25.03.2011");
        QCoreApplication::processEvents();
        EXPECT_EQ(state.counter.spentOnCountingDay, 0.0) << "looked at before the pause was over";
        PassUntil(cycle.NextLookMs());
        cycle.LookDue();
        EXPECT_FALSE(state.lookFailed);
        EXPECT_EQ(state.counter.spentOnCountingDay, 15.0);
        EXPECT_LE(Now() - released, 1000);
        EXPECT_EQ(LogSize(), 0u);

        if (kernel) {
            QCoreApplication::processEvents();  // the watch's word of the service's own cut
            Append("12:03:00 s1 80.00 25.03.2011");
            QCoreApplication::processEvents();
            EXPECT_EQ(state.counter.spentOnCountingDay, 20.0) << "the watch's word waits no more";
        }
        RunDeadlines(platform.clock, cycle);
    }
}

}  // namespace
}  // namespace ledgerix::testing
