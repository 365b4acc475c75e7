// The real service killed (by gdb) at many points of the cut that moves what follows the
// bytes read to the log's front, the dialer appending before the next start: after it, the
// history and the counter hold every debit and top-up written once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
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

std::string LineOf(long cents) {
    char line[96];
    std::snprintf(line, sizeof line, "12:00:01 s42 %ld.%02ld 25.12.2099\n", cents / 100,
                  cents % 100);
    return line;
}

void AppendLocked(const fs::path& log, const std::string& bytes) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

struct Totals {
    long debits = 0;  // cents
    long topups = 0;
    long lastBalance = -1;
};

Totals HistoryTotals(const fs::path& hive) {
    Totals totals;
    auto open = registry::Hive::Open(hive.string(), registry::Hive::Mode::Read);
    if (!open) return totals;
    registry::History(*open).ForEach("", "", [&](const registry::HistoryRow& row) {
        totals.debits += std::lround(row.debits * 100);
        totals.topups += std::lround(row.topups * 100);
        totals.lastBalance = std::lround(row.balance * 100);
        return true;
    });
    return totals;
}

// The log's two texts: balances from `first` down by one cent, `count` lines, ended by 0x1A;
// then two lines of 80.00 and 70.00, ended by 0x1A.
struct CrashCase {
    const char* name;
    long first;
    long count;
};

void PrintTo(const CrashCase& c, std::ostream* out) {
    *out << c.name;
}

class LogCutCrashE2eTest : public ::testing::TestWithParam<std::tuple<CrashCase, int>> {};

// `stops`: how many of the cut's file system calls (each stops twice: going in and coming
// out) gdb lets pass before the kill.
TEST_P(LogCutCrashE2eTest, KilledInTheMidstOfTheCutCountsNothingTwice) {
    if (std::string(GDB_BINARY).empty()) GTEST_SKIP() << "needs gdb";
    const auto& [c, stops] = GetParam();
    E2eFolder folder;
    folder.StoreSettings(folder.Log().string(), 50);
    std::string first;
    for (long i = 0; i < c.count; ++i) first += LineOf(c.first - i);
    AppendLocked(folder.Log(), first + "\x1A" + LineOf(8000) + LineOf(7000) + "\x1A");
    const fs::path gdbOut = folder.path() / "gdb.out";
    {
        ChildProcess stopped({GDB_BINARY,
                              "-batch",
                              "-nx",
                              "-ex",
                              "set breakpoint pending on",
                              "-ex",
                              "break ledgerix::LogFile::RemoveFront",
                              "-ex",
                              "run",
                              "-ex",
                              "catch syscall pwrite64 ftruncate fdatasync fsync unlink unlinkat "
                              "rename renameat renameat2",
                              "-ex",
                              "ignore 2 " + std::to_string(stops),
                              "-ex",
                              "continue",
                              "-ex",
                              "kill",
                              "--args",
                              LEDGERIX_BINARY,
                              "/service"},
                             {}, gdbOut);
        ASSERT_TRUE(WaitUntil([&] { return !stopped.Running(); }, kLimit)) << ReadFile(gdbOut);
    }
    // The dialer goes on before the next start.
    AppendLocked(folder.Log(), LineOf(6000));

    ChildProcess service({LEDGERIX_BINARY, "/service"}, {}, folder.Output());
    const fs::path hive = folder.path() / "registry.db";
    ASSERT_TRUE(WaitUntil(
        [&] { return HistoryTotals(hive).lastBalance == 6000 && ReadFile(folder.Log()).empty(); },
        kLimit))
        << ReadFile(gdbOut) << ReadFile(folder.Output()) << "balance "
        << HistoryTotals(hive).lastBalance;
    const Totals totals = HistoryTotals(hive);
    const long debits = (c.count - 1) + (c.first - (c.count - 1) - 8000) + 1000 + 1000;
    EXPECT_EQ(totals.debits, debits) << ReadFile(gdbOut);
    EXPECT_EQ(totals.topups, c.first);  // the first balance, from a hive without history
    EXPECT_NEAR(folder.StoredCountMinus().value_or(-1), debits / 100.0, 1e-6);
}

const CrashCase kTwoTexts{"TwoTexts", 10000, 2};
const CrashCase kLargeLog{"ALargeLog", 9000000, 60000};  // 2 MB read, 0x1A over it in 32 writes

std::vector<std::tuple<CrashCase, int>> Points() {
    std::vector<std::tuple<CrashCase, int>> points;
    // The move of the two texts makes 12 calls: after each has come out, and one going in.
    for (int stops = 1; stops < 24; stops += 2) points.emplace_back(kTwoTexts, stops);
    points.emplace_back(kTwoTexts, 12);
    // The record, the move, 0x1A over the 2 MB, the sync, the record gone, the cut to size.
    for (const int stops : {1, 11, 13, 15, 45, 75, 77, 79, 81, 83}) {
        points.emplace_back(kLargeLog, stops);
    }
    return points;
}

INSTANTIATE_TEST_SUITE_P(Points, LogCutCrashE2eTest, ::testing::ValuesIn(Points()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace ledgerix::testing
