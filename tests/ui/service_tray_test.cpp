#include <sys/wait.h>

#include <gtest/gtest.h>

#include <QAction>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/datetime.h"
#include "core/service_state.h"
#include "notification_view.h"
#include "registry/hive.h"
#include "ui/application.h"
#include "ui/notification_cycle.h"
#include "ui/service_tray.h"
#include "ui_test_support.h"

namespace ledgerix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits (at most `limit`, a deadline against a hang) until the file is there.
bool Appears(const fs::path& path, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The tray of a service whose cycle looks at a real log (the platform's fake clock), before
// and after the dialer's lines and across midnight. The icon is not shown (the tests have no
// tray); its tooltip is what a tray would show.
class ServiceTrayTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        state.services = platform.services;
        state.hivePath = registry::HivePath();
        platform.clock.Set(DaysSince1899Of(CalendarTime{2011, 3, 1, 12, 0, 0, 0}));
        log_ = (hive_.folder() / "kam.log").string();
        state.settings.logPath = log_;
        state.settings.rubDay = 50;
        state.counter.countingDay = platform.clock.value;
    }

    // The dialer's line, then one poll of the cycle and the deadlines of what it showed.
    void Poll(NotificationCycle& cycle, const std::string& line) {
        if (!line.empty()) std::ofstream(log_, std::ios::app) << line << "\n";
        platform.clock.Pass(100);
        cycle.LookAtLog();
        RunDeadlines(platform.clock, cycle);
    }

    TempHive hive_;
    std::string log_;
    ServiceState state;
};

TEST_F(ServiceTrayTest, TheTooltipFollowsEveryReadingAndANewDay) {
    ServiceTray tray(platform.services, {});
    NotificationCycle cycle(state, DisplaySurface(state));
    cycle.SetTray(&tray);
    tray.Follow(state, platform.clock.value);
    EXPECT_EQ(tray.ToolTip().toStdString(),
              "Баланс: 0 руб\nПотрачено сегодня: 0 из 50 руб\nДата действия платежа: нет данных")
        << "before any reading: the state as it stands";

    const struct {
        const char* what;
        const char* line;  // none: a look at an unchanged log
        CalendarTime at;   // the clock at the look
        const char* tooltip;
    } steps[] = {
        {"a top-up",
         "12:00:00 s1 100.00 25.03.2011",
         {2011, 3, 1, 12, 0, 0, 0},
         "Баланс: 100 руб\nПотрачено сегодня: 0 из 50 руб\nДата действия платежа: 25.03.2011"},
        {"a debit",
         "12:01:00 s1 87.50 25.03.2011",
         {2011, 3, 1, 12, 1, 0, 0},
         "Баланс: 87.5 руб\nПотрачено сегодня: 12.5 из 50 руб\n"
         "Дата действия платежа: 25.03.2011"},
        {"the same balance with another payment date",
         "12:02:00 s1 87.50 26.03.2011",
         {2011, 3, 1, 12, 2, 0, 0},
         "Баланс: 87.5 руб\nПотрачено сегодня: 12.5 из 50 руб\n"
         "Дата действия платежа: 26.03.2011"},
        {"a payment text that is no date",
         "12:03:00 s1 87.50 2011-03-26",
         {2011, 3, 1, 12, 3, 0, 0},
         "Баланс: 87.5 руб\nПотрачено сегодня: 12.5 из 50 руб\n"
         "Дата действия платежа: нет данных"},
        {"midnight passed, nothing read",
         "",
         {2011, 3, 2, 0, 0, 30, 0},
         "Баланс: 87.5 руб\nПотрачено сегодня: 0 из 50 руб\nДата действия платежа: нет данных"},
        {"the new day's first debit",
         "00:01:00 s1 80.25 26.03.2011",
         {2011, 3, 2, 0, 1, 0, 0},
         "Баланс: 80.25 руб\nПотрачено сегодня: 7.25 из 50 руб\n"
         "Дата действия платежа: 26.03.2011"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        platform.clock.Set(step.at);
        Poll(cycle, step.line);
        EXPECT_EQ(tray.ToolTip().toStdString(), step.tooltip);
    }
}

// "История" and "Настройки" start this program (here a stand-in that notes how it was
// started) as a process of its own, no child of the service; "Выход" only asks the service
// to end.
TEST_F(ServiceTrayTest, TheMenuStartsTheHistoryAndTheSettingsAndEndsTheService) {
    const fs::path markers = hive_.folder() / "markers";
    fs::create_directories(markers);
    setenv("LEDGERIX_TEST_MARKER_DIR", markers.c_str(), 1);
    platform.files.executablePath = LEDGERIX_MARKER_EXE;
    int quits = 0;
    ServiceTray tray(platform.services, [&quits] { ++quits; });

    const struct {
        const char* label;
        QAction* action;
        const char* marker;
        const char* arguments;
    } items[] = {
        {"История", tray.HistoryAction(), "_history", LEDGERIX_MARKER_EXE "\n/history\n"},
        {"Настройки", tray.SettingsAction(), "none", LEDGERIX_MARKER_EXE "\n"},
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.label);
        EXPECT_EQ(item.action->text().toStdString(), item.label);
        item.action->trigger();
        ASSERT_TRUE(Appears(markers / item.marker, 10s)) << "the program was not started";
        const std::string arguments = item.arguments;
        EXPECT_EQ(Read(markers / item.marker).substr(0, arguments.size() + 8),
                  arguments + "session=");
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child left to the service to reap";
    }
    EXPECT_EQ(quits, 0);

    // A program that cannot be started (gone after an upgrade) is said on one line.
    platform.files.executablePath = (hive_.folder() / "gone" / "ledgerix").string();
    ::testing::internal::CaptureStderr();
    tray.HistoryAction()->trigger();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ledgerix: cannot start " + *platform.files.executablePath + " /history\n");

    EXPECT_EQ(tray.QuitAction()->text().toStdString(), "Выход");
    tray.QuitAction()->trigger();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(markers), fs::directory_iterator()), 2)
        << "nothing more was started";
    unsetenv("LEDGERIX_TEST_MARKER_DIR");
}

}  // namespace
}  // namespace ledgerix::testing
