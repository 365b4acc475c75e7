/*
 * Checks a single notification from its first frame until its window is gone: the text lines, the
 * budget bar, the payment warning and the slide off the screen. Each test sets the state and the
 * fake clock or screen, puts a FrameRecorder on the clock and calls ShowNotification, which
 * returns when the whole schedule has run. What was on screen is therefore read afterwards from
 * the recorded frames, told apart by the length of their wait: 3000 ms for the first pause and for
 * the warning, 100 ms for a slide step. The recorder must exist before the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/service_state.h"
#include "core/version.h"
#include "notification_view.h"
#include "ui/application.h"
#include "ui/notification_cycle.h"
#include "ui/notification_window.h"
#include "ui_test_support.h"

namespace ledgerix::testing {
namespace {

// Time parts left out are zero, so a bare date means midnight at its start; the warning cases rely
// on that for their exact one-day limit.
DaysSince1899 At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return DaysSince1899Of(CalendarTime{y, mo, d, h, mi, s, ms});
}

// One notification, straight after the splash, on a 480 x 640 screen unless a test says
// otherwise. The date-time stands still over the waits unless a test lets it move.
class NotificationTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        state.services = platform.services;
        platform.clock.dateStands = true;
        // The payment date below is more than two months after this, so by default no warning
        // comes and a test sees a single 3000 ms pause.
        platform.clock.Set(At(2011, 1, 10, 12));
        state.balance.current = 100;
        state.balance.change = 12.5;
        state.balance.paymentDateText = "25.03.2011";
        state.counter.spentOnCountingDay = 0;
        state.settings.rubDay = 0;
    }

    // Where the warning panel must lie inside the window: the window takes a third of the screen
    // height in whole pixels, and the panel keeps 5 px from each edge. On 480 x 640 the third is
    // 213, which gives a panel of 470 x 203 at (5, 5).
    QRect FilledPanel() const {
        const int h = platform.screen.height / 3;
        return QRect(5, 5, platform.screen.width - 10, h - 10);
    }

    TempHive hive_;
    ServiceState state;
};

// A positive change is money spent, a negative one a top-up, and zero has a line of its own.
struct CaptionCase {
    double balance;
    double change;
    const char* payment;
    const char* balanceLine;
    const char* changeLine;
    const char* dateLine;
};

TEST_F(NotificationTest, LinesShowBalanceChangeAndPaymentDate) {
    // Two rows are less plain than they look: 0.1 + 0.2 is slightly more than 0.3 in a double and
    // must still read 0.3, and 31.04.2011 has the right form but names a day April does not have,
    // so it shows as no data.
    const CaptionCase cases[] = {
        {87.5, 12.5, "25.03.2011", "Баланс: 87.5 руб", "Списано: 12.5 руб",
         "Дата действия платежа: 25.03.2011"},
        {200, -100, "25.03.2011", "Баланс: 200 руб", "Счет пополнен на: 100 руб",
         "Дата действия платежа: 25.03.2011"},
        {-7.25, 7.25, "25.03.2011", "Баланс: -7.25 руб", "Списано: 7.25 руб",
         "Дата действия платежа: 25.03.2011"},
        {5, 0, "25.03.2011", "Баланс: 5 руб", "Нет изменений", "Дата действия платежа: 25.03.2011"},
        {0.3, 0.1 + 0.2, "25.03.2011", "Баланс: 0.3 руб", "Списано: 0.3 руб",
         "Дата действия платежа: 25.03.2011"},
        {5, 1, "31.04.2011", "Баланс: 5 руб", "Списано: 1 руб",
         "Дата действия платежа: нет данных"},
        {5, 1, "нет данных", "Баланс: 5 руб", "Списано: 1 руб",
         "Дата действия платежа: нет данных"},
    };
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE(c.balanceLine + std::string(" / ") + c.changeLine);
        state.balance.current = c.balance;
        state.balance.change = c.change;
        state.balance.paymentDateText = c.payment;
        // A new recorder for each case starts with no frames, so the counts and the first frame
        // below belong to this case alone.
        FrameRecorder recorder(platform.clock);

        ShowNotification(platform, state);

        const std::vector<Frame> shown = recorder.FramesOf(3000);
        ASSERT_EQ(shown.size(), 1u) << "no warning for a far or unknown payment date";
        const Frame& f = shown[0];
        EXPECT_TRUE(f.window);
        EXPECT_TRUE(f.visible);
        EXPECT_GE(f.paintsSoFar, 1) << "painted before the pause";
        // 640 / 3 is 213 in whole pixels, and 640 - 213 puts the top at 427, so the window rests
        // on the bottom edge over the full width.
        EXPECT_EQ(f.geometry, QRect(0, 427, 480, 213));
        EXPECT_EQ(f.balance, c.balanceLine);
        EXPECT_EQ(f.change, c.changeLine);
        EXPECT_EQ(f.date, c.dateLine);
        EXPECT_TRUE(f.barVisible);
        EXPECT_FALSE(f.panelVisible);
        // The very first wait is the long pause: the window appears in place, with no slide in
        // before it.
        EXPECT_EQ(recorder.frames.front().ms, 3000);
        EXPECT_EQ(CurrentNotificationWindow(), nullptr);
    }
}

// "нет данных" is what the window shows; the state keeps the text the reading gave.
TEST_F(NotificationTest, ARejectedPaymentTextIsShownAsNoDataAndNotWrittenBack) {
    state.balance.paymentDateText = "2011-03-25";
    FrameRecorder recorder(platform.clock);
    ShowNotification(platform, state);
    // Stops the test here when nothing was recorded, since front() on an empty vector is
    // undefined.
    ASSERT_FALSE(recorder.frames.empty());
    EXPECT_EQ(recorder.frames.front().date, "Дата действия платежа: нет данных");
    EXPECT_EQ(state.balance.paymentDateText, "2011-03-25");
}

struct WarningCase {
    const char* what;
    DaysSince1899 now;
    const char* payment;
    bool warns;
};

TEST_F(NotificationTest, WarnsWhileThePaymentDateIsLessThanADayAhead) {
    // The limit is strict: at midnight on the 24th the 25th is exactly one day off and does not
    // warn, one millisecond later it does. There is no lower limit, so today and past dates warn
    // too. A bare time such as 12:30 is accepted as a value and counts as past, while 25.13.2011
    // has no valid month and never warns.
    const WarningCase cases[] = {
        {"tomorrow, at exactly midnight", At(2011, 3, 24), "25.03.2011", false},
        {"tomorrow, just after midnight", At(2011, 3, 24, 0, 0, 0, 1), "25.03.2011", true},
        {"tomorrow, at noon", At(2011, 3, 24, 12), "25.03.2011", true},
        {"tomorrow, at the day's last millisecond", At(2011, 3, 24, 23, 59, 59, 999), "25.03.2011",
         true},
        {"the day after tomorrow, late", At(2011, 3, 24, 23, 59, 59, 999), "26.03.2011", false},
        {"today", At(2011, 3, 25, 8), "25.03.2011", true},
        {"past", At(2011, 3, 25, 8), "01.01.2011", true},
        {"a time only", At(2011, 3, 25, 8), "12:30", true},
        {"a rejected text", At(2011, 3, 25, 8), "25.13.2011", false},
        {"no data", At(2011, 3, 25, 8), "нет данных", false},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.what);
        platform.clock.Set(c.now);
        state.balance.paymentDateText = c.payment;
        FrameRecorder recorder(platform.clock);

        ShowNotification(platform, state);

        const std::vector<Frame> pauses = recorder.FramesOf(3000);
        // The warning is a second 3000 ms pause in the same notification, so two long frames mean
        // it came and one means it did not.
        ASSERT_EQ(pauses.size(), c.warns ? 2u : 1u);
        if (!c.warns) continue;
        const Frame& warning = pauses[1];
        EXPECT_TRUE(warning.visible);
        EXPECT_TRUE(warning.panelVisible);
        EXPECT_EQ(warning.panel, "Срок платежа заканчивается");
        EXPECT_EQ(warning.panelGeometry, FilledPanel());
        EXPECT_FALSE(warning.barVisible);
        EXPECT_FALSE(warning.buttonVisible);
        EXPECT_EQ(warning.geometry.top(), 427);

        // Before the first slide step the window must be back to its usual look: panel hidden, bar
        // shown, and the panel's text set to the version again.
        const std::vector<Frame> slide = recorder.FramesOf(100);
        ASSERT_FALSE(slide.empty());
        EXPECT_FALSE(slide[0].panelVisible);
        EXPECT_TRUE(slide[0].barVisible);
        EXPECT_EQ(slide[0].panel, std::string("Tornvale Ledgerix ") + kVersion);
    }
}

TEST_F(NotificationTest, WarningTakesTheTimeAfterTheFirstPause) {
    // The pause moves the clock over midnight, to exactly one day before the payment date.
    platform.clock.dateStands = false;
    platform.clock.Set(At(2011, 3, 23, 23, 59, 57));
    state.balance.paymentDateText = "25.03.2011";
    FrameRecorder recorder(platform.clock);
    ShowNotification(platform, state);
    EXPECT_EQ(recorder.FramesOf(3000).size(), 1u);
}

// The tops are the window's positions at each 100 ms wait; end is the value ShowNotification
// returns, the first position at or below the screen's bottom edge, which gets no wait of its own.
struct SlideCase {
    int height;
    std::vector<int> tops;
    std::int32_t end;
    int dpi = 96;
};

TEST_F(NotificationTest, SlidesDownAndOffTheScreen) {
    // On the 640 px screen the window starts at 427 and moves by 66, 77 and then 89 px; 659 is
    // past 640, so the slide ends there. At 192 dpi the same steps double to 132, 154 and 178,
    // taking 854 to 1318 on 1280 px.
    const SlideCase cases[] = {
        {240, {160, 226}, 320},
        {320, {214, 280}, 367},
        {480, {320, 386, 466}, 563},
        {640, {427, 493, 570}, 659},
        {800, {534, 600, 675, 759}, 853},
        // At 2x and 1.5x the window's steps grow with it: the 640 px slide, scaled.
        {1280, {854, 986, 1140}, 1318, 192},
        {960, {640, 739, 853}, 985, 144},
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.height << " px at " << c.dpi << " dpi");
        platform.screen.width = 240;
        platform.screen.height = c.height;
        platform.screen.dpi = c.dpi;
        FrameRecorder recorder(platform.clock);

        const std::int32_t end = ShowNotification(platform, state);

        std::vector<int> tops;
        for (const Frame& f : recorder.FramesOf(100)) {
            EXPECT_TRUE(f.visible);
            tops.push_back(f.geometry.top());
        }
        EXPECT_EQ(tops, c.tops);
        EXPECT_EQ(end, c.end);
        // One long pause plus one wait for each slide position; any further wait would be a delay
        // nobody sees a reason for on screen.
        EXPECT_EQ(recorder.Waits().size(), 1 + c.tops.size());
        EXPECT_EQ(CurrentNotificationWindow(), nullptr);
    }
}

TEST_F(NotificationTest, SlideEndsWhateverTheScreenHeightDoesMeanwhile) {
    struct Case {
        const char* what;
        // Gets the number of height queries made so far in this case, so the screen can change
        // size at a chosen point of the schedule.
        std::function<int(int call)> height;  // by the number of the call
    };
    const Case cases[] = {
        // Call 0 places the window; each deadline asks once more.
        {"shrinks below the window", [](int call) { return call < 2 ? 640 : 300; }},
        {"grows after the first step", [](int call) { return call < 2 ? 640 : 1200; }},
        {"window placed at the very top", [](int call) { return call < 1 ? 2 : 2000; }},
        {"falls to zero", [](int call) { return call < 4 ? 640 : 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        int lastHeight = 0;
        // Every query advances the counter, so an additional height query in the notification code
        // shifts the point at which the screen changes in these cases.
        platform.screen.heightSource = [&] { return lastHeight = c.height(calls++); };
        std::vector<std::pair<int, int>> topAndHeight;  // at every slide step
        FrameRecorder recorder(platform.clock);

        ShowNotification(platform, state);

        int previous = -1;
        for (const Frame& f : recorder.FramesOf(100)) {
            // A strictly growing top is what lets the slide finish: a step of zero or less, worked
            // out from a changed height, could keep the window on screen forever. Starting from -1
            // allows a first top of 0.
            EXPECT_GT(f.geometry.top(), previous) << "every step moves the window down";
            previous = f.geometry.top();
        }
        EXPECT_LT(recorder.FramesOf(100).size(), 5000u);
        EXPECT_EQ(CurrentNotificationWindow(), nullptr);
        // The lambda refers to locals of this loop pass, so it must be removed before they go out
        // of scope.
        platform.screen.heightSource = nullptr;
    }
}

struct BarCase {
    std::int32_t rubDay;
    double spent;
    int position;
};

TEST_F(NotificationTest, BarShowsTheShareOfTheDailyBudgetLeft) {
    // The expected positions fit money left rounded to whole rubles, halves to the even number,
    // then a percentage cut to a whole number. With 50 a day and 12.5 spent, 37.5 becomes 38,
    // which is 76 %; with 13.5 spent, 36.5 becomes 36, which is 72 %. 29 of 30 is 96.67 and gives
    // 96. A zero budget gives 0, and the ends are held: 80 spent of 50 gives 0, -10 spent gives
    // 100.
    const BarCase cases[] = {
        {50, 12.5, 76}, {50, 13.5, 72}, {50, 48.5, 4}, {50, 49.5, 0}, {30, 1, 96},
        {30, 0, 100},   {0, 0, 0},      {0, 12, 0},    {50, 80, 0},   {50, -10, 100},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rubDay << " / " << c.spent);
        state.settings.rubDay = c.rubDay;
        state.counter.spentOnCountingDay = c.spent;
        FrameRecorder recorder(platform.clock);

        ShowNotification(platform, state);

        ASSERT_FALSE(recorder.frames.empty());
        EXPECT_TRUE(recorder.frames[0].barVisible) << "the bar is shown in every case";
        // The first frame is the long pause, so this is the position the bar has as soon as the
        // window is up.
        EXPECT_EQ(recorder.frames[0].bar, c.position);
    }
}

}  // namespace
}  // namespace ledgerix::testing
