/*
 * Checks the hand-driven doubles that other tests use in place of the real platform. The clock
 * keeps its time as a double counting days from 1899-12-30, so its tests compare both the calendar
 * fields and the raw value, exactly. The platform tests change a double and then read it back
 * through the services pointers, which shows that both lead to the same object.
 */
#include "platform/fakes/fake_platform.h"

#include <gtest/gtest.h>

#include "calendar_print.h"
#include "core/datetime.h"

#include <cmath>

namespace ledgerix::fakes {
namespace {

// 864,000 steps of 100 ms make 86,400,000 ms, exactly one day. Comparing the doubles with
// EXPECT_EQ leaves no room for rounding error built up over the steps.
TEST(FakeClock, AdvancingIsExactOverManySteps) {
    FakeClock clock;
    clock.Set(CalendarTime{2024, 3, 31, 23, 59, 0, 0});
    // A day of 100 ms polls lands on the same minute of the next day, not a millisecond off.
    for (int i = 0; i < 864'000; ++i) clock.AdvanceMs(100);
    EXPECT_EQ(clock.LocalTime(), (CalendarTime{2024, 4, 1, 23, 59, 0, 0}));
    EXPECT_EQ(clock.value, DaysSince1899Of({2024, 4, 1, 23, 59, 0, 0}));
}

TEST(FakeClock, AdvancingCrossesDaysMonthsAndTheEpochBothWays) {
    struct Case {
        CalendarTime from;
        long long ms;
        CalendarTime to;
    };
    // Before the epoch the whole part counts days back while the fraction still counts forward
    // from midnight: 1899-12-29 06:00 is -1.25, and a day earlier is -2.25. Adding milliseconds
    // straight to the value would therefore go wrong on negative days and across zero.
    const Case cases[] = {
        {{2023, 12, 31, 23, 59, 59, 950}, 100, {2024, 1, 1, 0, 0, 0, 50}},
        {{2024, 2, 28, 12, 0, 0, 0}, 86'400'000, {2024, 2, 29, 12, 0, 0, 0}},
        {{1899, 12, 30, 0, 0, 0, 100}, -200, {1899, 12, 29, 23, 59, 59, 900}},
        {{1899, 12, 29, 23, 59, 59, 900}, 200, {1899, 12, 30, 0, 0, 0, 100}},
        {{1899, 12, 29, 6, 0, 0, 0}, -86'400'000, {1899, 12, 28, 6, 0, 0, 0}},
        {{2024, 1, 1, 0, 0, 0, 0}, -1, {2023, 12, 31, 23, 59, 59, 999}},
        {{2024, 1, 1, 0, 0, 0, 0}, 0, {2024, 1, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        clock.Set(c.from);
        clock.AdvanceMs(c.ms);
        EXPECT_EQ(clock.LocalTime(), c.to) << c.ms;
        EXPECT_EQ(LocalNow(clock), DaysSince1899Of(c.to));
    }
}

TEST(FakeClock, AValueSetDirectlyIsWhatTheClockTells) {
    FakeClock clock;
    clock.value = -1.25;
    EXPECT_EQ(clock.LocalTime(), (CalendarTime{1899, 12, 29, 6, 0, 0, 0}));
    clock.Set(45'000.5);
    EXPECT_EQ(LocalNow(clock), 45'000.5);
    // 43,200,000 ms is half a day, so noon (.5) becomes the next midnight.
    clock.AdvanceMs(43'200'000);
    EXPECT_EQ(clock.value, 45'001.0);
}

TEST(FakeScreen, HeightSourceIsAskedAtEveryCall) {
    FakeScreen screen;
    EXPECT_EQ(screen.Height(), 640);
    int height = 300;
    // The lambda captures by reference, so the new height shows without setting the source again.
    screen.heightSource = [&] { return height; };
    EXPECT_EQ(screen.Height(), 300);
    height = 320;
    EXPECT_EQ(screen.Height(), 320);
}

TEST(FakePlatform, HandsOutItsDoublesWithTheRealFilesAndCodePage) {
    FakePlatform fake;
    const Services& services = fake.services;
    EXPECT_EQ(services.clock, &fake.clock);
    EXPECT_EQ(services.locale, &fake.locale);
    EXPECT_EQ(services.screen, &fake.screen);
    EXPECT_EQ(services.files, &fake.files);
    // Fatal on null, since the pointer is dereferenced at the end of this test.
    ASSERT_NE(services.codePage, nullptr);

    fake.clock.Set(CalendarTime{2024, 6, 1, 0, 0, 0, 0});
    fake.clock.Pass(250);
    EXPECT_EQ(services.clock->LocalTime().millisecond, 250) << "passing time drives the clock";

    fake.locale.decimal = ',';
    EXPECT_EQ(services.locale->DecimalSeparator(), ',');

    const LinuxPlatform real(LinuxPlatform::Locale::AsItIs);
    EXPECT_FALSE(services.files->Stamp("/nonexistent/ledgerix").has_value());
    EXPECT_FALSE(services.files->IsRegularFile("/nonexistent/ledgerix"));
    // The counters are exact, so another Stamp or IsRegularFile call above would break these
    // checks.
    EXPECT_EQ(fake.files.stampCalls, 1);
    EXPECT_EQ(fake.files.isRegularFileCalls, 1);
    EXPECT_EQ(services.files->ExecutablePath(), real.services().files->ExecutablePath());
    fake.files.executablePath = "/opt/ledgerix/ledgerix";
    EXPECT_EQ(services.files->ExecutablePath(), "/opt/ledgerix/ledgerix");
    EXPECT_EQ(services.codePage->FromUtf16(u"руб"), "руб");
}

TEST(FakePlatform, TwoFakesKeepTheirOwnDoubles) {
    FakePlatform first;
    FakePlatform second;
    first.clock.Set(CalendarTime{2024, 6, 1, 0, 0, 0, 0});
    second.clock.Set(CalendarTime{2025, 1, 2, 0, 0, 0, 0});
    // Only the first clock moves; the second must stay at 0 ms.
    first.clock.Pass(100);
    EXPECT_EQ(first.services.clock->LocalTime().millisecond, 100);
    EXPECT_EQ(second.services.clock->LocalTime().year, 2025);
    EXPECT_EQ(second.services.clock->LocalTime().millisecond, 0);
    EXPECT_NE(first.services.files, second.services.files);
}

}  // namespace
}  // namespace ledgerix::fakes
