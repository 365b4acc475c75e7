#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "child_process.h"
#include "e2e_hive.h"

namespace ledgerix::testing {
namespace {

using namespace std::chrono_literals;

// Generous limits: they only bound a failing run, passing runs end as soon as they can.
constexpr auto kLimit = 40s;

class ServiceModeE2eTest : public ::testing::Test {
  protected:
    void Dialer(const std::vector<std::string>& lines) {
        std::vector<std::string> argv{DIALER_SIM_BINARY, "--log", folder_.Log().string(), "--date",
                                      "25.12.2099"};
        argv.insert(argv.end(), lines.begin(), lines.end());
        ASSERT_EQ(RunToEnd(argv, folder_.path() / "dialer.out"), 0);
    }

    std::string Log() const { return ReadFile(folder_.Log()); }

    E2eFolder folder_;
};

TEST_F(ServiceModeE2eTest, TakesEveryChangeFromTheLogAfterTheSplashAndKeepsRunning) {
    folder_.StoreSettings(folder_.Log().string(), 50);
    Dialer({"--balances", "100"});
    const std::string first = Log();

    ChildProcess app({LEDGERIX_BINARY, "/service"}, {}, folder_.Output());

    // The splash lasts three seconds and the log is left alone meanwhile.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(Log(), first) << "the log was touched during the splash";
    ASSERT_TRUE(app.Running()) << ReadFile(folder_.Output());

    // The first reading after the splash: 100 from nothing, a top-up; the log is emptied.
    ASSERT_TRUE(WaitUntil([&] { return Log().empty(); }, kLimit));

    // A debit: emptied again, and the day's spending is in the hive.
    Dialer({"--balances", "87.50"});
    ASSERT_TRUE(
        WaitUntil([&] { return Log().empty() && folder_.StoredCountMinus() == 12.5; }, kLimit))
        << "counter: " << folder_.StoredCountMinus().value_or(-1);

    // A line whose balance does not convert is no change: the log keeps it. The wait covers
    // the debit's notification (about 3.5 s) and many polls after it.
    Dialer({"--raw", "12:00:00 s1 twelve 25.12.2099"});
    const std::string unconverted = Log();
    ASSERT_FALSE(unconverted.empty());
    std::this_thread::sleep_for(6s);
    EXPECT_EQ(Log(), unconverted);

    // A top-up after it: the log is emptied, the spending stays as it was.
    Dialer({"--balances", "187.50"});
    ASSERT_TRUE(WaitUntil([&] { return Log().empty(); }, kLimit));
    EXPECT_EQ(folder_.StoredCountMinus(), 12.5);

    EXPECT_TRUE(app.Running()) << "service mode never ends by itself\n"
                               << ReadFile(folder_.Output());
}

TEST_F(ServiceModeE2eTest, StartsWithAnEmptyHiveAndRunsOnAfterTheSplash) {
    ChildProcess app({LEDGERIX_BINARY, "/service", "further", "arguments"}, {}, folder_.Output());
    std::this_thread::sleep_for(6s);  // the splash and a good many polls of no log at all
    EXPECT_TRUE(app.Running()) << ReadFile(folder_.Output());
    // It says what to do, once.
    const std::string output = ReadFile(folder_.Output());
    const std::string notice = "ledgerix: Выберите файл журнала или модем в настройках\n";
    const std::size_t first = output.find(notice);
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(notice, first + 1), std::string::npos) << output;
}

}  // namespace
}  // namespace ledgerix::testing
