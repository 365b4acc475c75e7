// The real service killed while the dialer writes: after every restart the history and the
// day's counter agree, and each debit written is counted exactly once. Killed at random
// moments, and at the one moment that matters most: a reading stored, its lines not yet
// removed from the log (stopped there by gdb).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "e2e_hive.h"
#include "registry/history.h"
#include "registry/hive.h"

namespace ledgerix::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kLimit = 60s;

// Appends one line the way the dialer does: under an exclusive flock.
void DialerAppends(const fs::path& log, long cents) {
    char line[96];
    const int length = std::snprintf(line, sizeof line, "12:00:01 s42 %ld.%02ld 25.12.2099\n",
                                     cents / 100, cents % 100);
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_EQ(::write(fd, line, static_cast<std::size_t>(length)), length);
    ::close(fd);
}

struct Totals {
    double debits = 0.0;
    double topups = 0.0;
    std::size_t rows = 0;
    double lastBalance = 0.0;
    std::map<std::string, double> debitsByDay;
    std::string lastDay;
};

Totals HistoryTotals(const fs::path& hive) {
    Totals totals;
    auto open = registry::Hive::Open(hive.string(), registry::Hive::Mode::Read);
    if (!open) return totals;
    registry::History(*open).ForEach("", "", [&](const registry::HistoryRow& row) {
        totals.debits += row.debits;
        totals.topups += row.topups;
        totals.debitsByDay[row.day] += row.debits;
        totals.lastDay = row.day;
        totals.lastBalance = row.balance;
        ++totals.rows;
        return true;
    });
    return totals;
}

class HistoryCrashE2eTest : public ::testing::Test {
  protected:
    void SetUp() override { folder_.StoreSettings(folder_.Log().string(), 50); }
    fs::path Hive() const { return folder_.path() / "registry.db"; }
    bool LogEmpty() const { return ReadFile(folder_.Log()).empty(); }

    E2eFolder folder_;
};

// kill -9 at many moments while the dialer writes a debit or a top-up every few tens of
// milliseconds: once it has all been read, the history's debits are the debits written, its
// top-ups the top-ups, and the day's rows add up to the counter.
TEST_F(HistoryCrashE2eTest, KilledAtManyMomentsCountsEveryDebitOnce) {
    std::mt19937 random(20261215);
    std::vector<long> balances;
    long cents = 100000;
    for (int i = 0; i < 400; ++i) {
        // A top-up now and then, and always before the balance would run out.
        const bool topUp = random() % 10 == 0 || cents < 5000;
        cents += topUp ? 5000 : -static_cast<long>(random() % 2000 + 1);
        balances.push_back(cents);
    }
    // What was written, walked from the 0 a service without history starts from.
    long debits = 0;
    long topups = 0;
    long held = 0;
    for (const long balance : balances) {
        (balance < held ? debits : topups) += std::labs(balance - held);
        held = balance;
    }

    std::atomic<bool> written{false};
    std::thread dialer([&] {
        for (const long balance : balances) {
            DialerAppends(folder_.Log(), balance);
            std::this_thread::sleep_for(std::chrono::milliseconds(10 + random() % 50));
        }
        written = true;
    });
    std::mt19937 moments(7);
    int kills = 0;
    while (!written) {
        ChildProcess service({LEDGERIX_BINARY, "/service"}, {"LEDGERIX_WATCH=poll"},
                             folder_.Output());
        // The splash takes 3 s; the kill comes before, during or between readings.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500 + moments() % 2500));
        ::kill(service.pid(), SIGKILL);
        service.Stop();
        ++kills;
    }
    dialer.join();
    {
        ChildProcess service({LEDGERIX_BINARY, "/service"}, {}, folder_.Output());
        ASSERT_TRUE(
            WaitUntil([&] { return HistoryTotals(Hive()).lastBalance == cents / 100.0; }, kLimit))
            << ReadFile(folder_.Output());
        ASSERT_TRUE(WaitUntil([&] { return LogEmpty(); }, kLimit));
    }
    EXPECT_GE(kills, 3);
    const Totals totals = HistoryTotals(Hive());
    EXPECT_NEAR(totals.debits, debits / 100.0, 1e-6);
    EXPECT_NEAR(totals.topups, topups / 100.0, 1e-6);
    EXPECT_NEAR(totals.debitsByDay.at(totals.lastDay), folder_.StoredCountMinus().value_or(-1),
                1e-6);
}

// Stopped by gdb on the removal of the lines, after their reading was stored, and killed
// there: the next start counts them no more, and counts what the dialer adds once.
TEST_F(HistoryCrashE2eTest, AKillBetweenStoringAndRemovingCountsNothingTwice) {
    if (std::string(GDB_BINARY).empty()) GTEST_SKIP() << "needs gdb";
    DialerAppends(folder_.Log(), 10000);
    DialerAppends(folder_.Log(), 9000);
    const std::string written = ReadFile(folder_.Log());
    {
        ChildProcess stopped({GDB_BINARY, "-batch", "-nx", "-ex", "set breakpoint pending on",
                              "-ex", "break ledgerix::LogFile::RemoveFront", "-ex", "run", "-ex",
                              "kill", "--args", LEDGERIX_BINARY, "/service"},
                             {}, folder_.path() / "gdb.out");
        ASSERT_TRUE(WaitUntil([&] { return !stopped.Running(); }, kLimit))
            << ReadFile(folder_.path() / "gdb.out");
    }
    // Stored, not removed.
    ASSERT_EQ(folder_.StoredCountMinus(), 10.0) << ReadFile(folder_.path() / "gdb.out");
    ASSERT_EQ(ReadFile(folder_.Log()), written);
    ASSERT_EQ(HistoryTotals(Hive()).rows, 1U);

    ChildProcess service({LEDGERIX_BINARY, "/service"}, {}, folder_.Output());
    DialerAppends(folder_.Log(), 8550);
    ASSERT_TRUE(WaitUntil([&] { return HistoryTotals(Hive()).rows == 2 && LogEmpty(); }, kLimit))
        << ReadFile(folder_.Output());
    EXPECT_EQ(folder_.StoredCountMinus(), 14.5);
    const Totals totals = HistoryTotals(Hive());
    EXPECT_EQ(totals.debits, 14.5);
    EXPECT_EQ(totals.topups, 100.0);
    EXPECT_EQ(totals.lastBalance, 85.5);
}

}  // namespace
}  // namespace ledgerix::testing
