// Runs with LC_ALL=ru_RU.UTF-8 in the environment (see CMakeLists.txt): the Linux services
// made from the environment must follow the user's locale.
#include <signal.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>

#include "core/datetime.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/locale_info.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/sleeper.h"

namespace ledgerix {
namespace {

TEST(LinuxPlatform, FollowsTheUsersLocale) {
    const LinuxPlatform platform;
    const Services services = platform.services();
    EXPECT_NE(services.clock, nullptr);
    EXPECT_NE(services.files, nullptr);
    ASSERT_NE(services.screen, nullptr);
    EXPECT_EQ(services.screen->Width(), 480);
    EXPECT_EQ(services.screen->Height(), 640);
    EXPECT_EQ(services.locale->DecimalSeparator(), ',');
    EXPECT_EQ(services.locale->ThousandSeparator(), ' ');
    EXPECT_EQ(services.locale->TimeSeparator(), ':');
    EXPECT_EQ(services.codePage->ToUtf16("руб"), u"руб");
    EXPECT_EQ(services.codePage->FromUtf16(u"нет данных"), "нет данных");

    // A second one says the same, and the first is left as it was.
    const LinuxPlatform again;
    EXPECT_EQ(again.services().locale->DecimalSeparator(), ',');
    EXPECT_EQ(services.locale->DecimalSeparator(), ',');
    EXPECT_EQ(services.screen->Width(), 480);
}

TEST(LinuxPlatform, ClockGivesAValidLocalTime) {
    const LinuxPlatform platform;
    const Clock& clock = *platform.services().clock;
    const CalendarTime t = clock.LocalTime();
    EXPECT_TRUE(IsValidDate(t.year, t.month, t.day));
    EXPECT_GE(t.year, 2020);
    EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60);
    EXPECT_TRUE(t.second >= 0 && t.second < 60 && t.millisecond >= 0 && t.millisecond < 1000);
    EXPECT_EQ(CalendarTimeOf(LocalNow(clock)).year, t.year);
}

TEST(LinuxPlatform, ExecutablePathNamesThisTestProgram) {
    const LinuxPlatform platform;
    const FileSystem& files = *platform.services().files;
    const std::string path = files.ExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_NE(path.find("ledgerix_platform_install_tests"), std::string::npos) << path;
    EXPECT_TRUE(files.IsRegularFile(path));
}

double SecondsSpentIn(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(LinuxPlatform, SleepOfZeroOrLessReturns) {
    const LinuxPlatform platform;
    Sleeper& sleeper = platform.sleeper();
    // No pause at all; the bound only tells "returned" from "slept for a long time" (a
    // negative count taken as a huge unsigned one), on however busy a machine.
    for (const int milliseconds : {0, -5, -1000, std::numeric_limits<int>::min()}) {
        EXPECT_LT(SecondsSpentIn([&] { sleeper.Sleep(milliseconds); }), 2.0)
            << milliseconds << " ms";
    }
}

TEST(LinuxPlatform, SleepLastsAtLeastItsTimeThroughSignals) {
    const LinuxPlatform platform;
    Sleeper& sleeper = platform.sleeper();
    // A signal handled during the sleep (every 10 ms here) must not cut it short.
    struct sigaction action {};
    action.sa_handler = [](int) {};
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
    itimerval every10ms{};
    every10ms.it_interval.tv_usec = 10'000;
    every10ms.it_value.tv_usec = 10'000;
    ASSERT_EQ(::setitimer(ITIMER_REAL, &every10ms, nullptr), 0);
    const double spent = SecondsSpentIn([&] { sleeper.Sleep(120); });
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);
    EXPECT_GE(spent, 0.120);
}

}  // namespace
}  // namespace ledgerix
