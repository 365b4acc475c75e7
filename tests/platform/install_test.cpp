// Runs with LC_ALL=ru_RU.UTF-8 in the environment (see CMakeLists.txt): the installed services
// must follow the user's locale.
#include <signal.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/locale_info.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/sleeper.h"

namespace ledgerix {
namespace {

TEST(InstallLinuxServices, FollowsTheUsersLocale) {
    // Before installing, every service is already there.
    Services& before = Platform();
    EXPECT_NE(before.clock, nullptr);
    EXPECT_NE(before.locale, nullptr);
    EXPECT_NE(before.codePage, nullptr);
    EXPECT_NE(before.files, nullptr);
    EXPECT_NE(before.sleeper, nullptr);
    ASSERT_NE(before.screen, nullptr);
    EXPECT_EQ(TheScreen().Width(), 480);
    EXPECT_EQ(TheScreen().Height(), 640);

    InstallLinuxServices();
    EXPECT_EQ(TheLocale().DecimalSeparator(), ',');
    EXPECT_EQ(TheLocale().ThousandSeparator(), ' ');
    EXPECT_EQ(TheLocale().TimeSeparator(), ':');
    EXPECT_EQ(TheCodePage().ToUtf16("руб"), u"руб");
    EXPECT_EQ(TheCodePage().FromUtf16(u"нет данных"), "нет данных");

    // A second install changes nothing.
    InstallLinuxServices();
    EXPECT_EQ(TheLocale().DecimalSeparator(), ',');
    EXPECT_EQ(TheScreen().Width(), 480);
}

TEST(InstallLinuxServices, ClockGivesAValidLocalTime) {
    InstallLinuxServices();
    const CalendarTime t = TheClock().LocalTime();
    EXPECT_TRUE(IsValidDate(t.year, t.month, t.day));
    EXPECT_GE(t.year, 2020);
    EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60);
    EXPECT_TRUE(t.second >= 0 && t.second < 60 && t.millisecond >= 0 && t.millisecond < 1000);
    EXPECT_EQ(DecodeDateTime(TheClock().Now()).year, t.year);
}

TEST(InstallLinuxServices, ExecutablePathNamesThisTestProgram) {
    InstallLinuxServices();
    const std::string path = TheFiles().ExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_NE(path.find("ledgerix_platform_install_tests"), std::string::npos) << path;
    EXPECT_TRUE(TheFiles().IsRegularFile(path));
}

double SecondsSpentIn(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(InstallLinuxServices, SleepOfZeroOrLessReturns) {
    InstallLinuxServices();
    // No pause at all; the bound only tells "returned" from "slept for a long time" (a
    // negative count taken as a huge unsigned one), on however busy a machine.
    for (const int milliseconds : {0, -5, -1000, std::numeric_limits<int>::min()}) {
        EXPECT_LT(SecondsSpentIn([&] { TheSleeper().Sleep(milliseconds); }), 2.0)
            << milliseconds << " ms";
    }
}

TEST(InstallLinuxServices, SleepLastsAtLeastItsTimeThroughSignals) {
    InstallLinuxServices();
    // A signal handled during the sleep (every 10 ms here) must not cut it short.
    struct sigaction action {};
    action.sa_handler = [](int) {};
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
    itimerval every10ms{};
    every10ms.it_interval.tv_usec = 10'000;
    every10ms.it_value.tv_usec = 10'000;
    ASSERT_EQ(::setitimer(ITIMER_REAL, &every10ms, nullptr), 0);
    const double spent = SecondsSpentIn([] { TheSleeper().Sleep(120); });
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);
    EXPECT_GE(spent, 0.120);
}

}  // namespace
}  // namespace ledgerix
