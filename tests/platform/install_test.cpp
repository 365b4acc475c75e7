// Runs with LC_ALL=ru_RU.UTF-8 in the environment (see CMakeLists.txt): the installed services
// must follow the user's locale.
#include <gtest/gtest.h>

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

TEST(InstallLinuxServices, SleepOfZeroOrLessReturns) {
    InstallLinuxServices();
    TheSleeper().Sleep(0);
    TheSleeper().Sleep(-5);
    TheSleeper().Sleep(1);
}

}  // namespace
}  // namespace ledgerix
