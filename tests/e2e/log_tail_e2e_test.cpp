// The real service, on each way of watching the log, against dialers that write a line in
// pieces, each under the log's lock: a piece without the line's end is never a balance, and
// the counter and the history hold exactly what was written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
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

// Every call opens, locks, writes and closes, so the lock is dropped between two calls and the
// service can read or cut the log there. O_APPEND makes each write land at whatever the log's end
// is by then, even after a cut.
void AppendLocked(const fs::path& log, const std::string& bytes) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Cents are kept whole and split only for printing: 9545 gives "95.45", and 905 gives "9.05"
// thanks to the padded %02ld. Expects an amount that is not negative.
std::string LineOf(long cents) {
    char line[96];
    std::snprintf(line, sizeof line, "12:00:01 s42 %ld.%02ld 25.12.2099\n", cents / 100,
                  cents % 100);
    return line;
}

struct Totals {
    long debits = 0;  // cents
    long topups = 0;
    // Stays -1 while the hive cannot be opened or has no rows, so a wait for a real balance goes
    // on.
    long lastBalance = -1;
};

Totals HistoryTotals(const fs::path& hive) {
    Totals totals;
    auto open = registry::Hive::Open(hive.string(), registry::Hive::Mode::Read);
    if (!open) return totals;
    registry::History(*open).ForEach("", "", [&](const registry::HistoryRow& row) {
        // Rounded, not truncated: a double times 100 can fall just under the whole cent.
        totals.debits += std::lround(row.debits * 100);
        totals.topups += std::lround(row.topups * 100);
        totals.lastBalance = std::lround(row.balance * 100);
        return true;
    });
    return totals;
}

// How the dialer writes one line.
enum class Writer {
    TwoPieces20MsApart,  // the first piece ends inside the balance ("12:00:01 s42 9")
    AByteEvery10Ms,
};

class LogTailE2eTest : public ::testing::TestWithParam<std::tuple<Writer, const char*>> {
  protected:
    // The log's path must be in the hive before a test starts the service, which inherits the
    // hive's location from the environment the folder set.
    void SetUp() override { folder_.StoreSettings(folder_.Log().string(), 50); }
    fs::path Hive() const { return folder_.path() / "registry.db"; }

    void Write(Writer writer, const std::string& line) {
        if (writer == Writer::TwoPieces20MsApart) {
            // Fourteen bytes are "12:00:01 s42 9" for a balance such as 95.45; the rest of the
            // line, with its end, follows under a second lock.
            AppendLocked(folder_.Log(), line.substr(0, 14));
            std::this_thread::sleep_for(20ms);
            AppendLocked(folder_.Log(), line.substr(14));
        } else {
            for (const char byte : line) {
                AppendLocked(folder_.Log(), std::string(1, byte));
                std::this_thread::sleep_for(10ms);
            }
        }
    }

    // Outlives the service started in a test's body, which is destroyed first.
    E2eFolder folder_;
};

TEST_P(LogTailE2eTest, TheCounterAndTheHistoryHoldWhatWasWritten) {
    const auto& [writer, watch] = GetParam();
    std::vector<std::string> environment;
    // An empty value leaves the variable unset, so the service picks its own way of watching.
    if (*watch != '\0') environment.push_back(std::string("LEDGERIX_WATCH=") + watch);
    ChildProcess service({LEDGERIX_BINARY, "/service"}, environment, folder_.Output());
    // Waiting for 100.00 to be stored makes it the sole top-up; each later balance is then a debit
    // of 4.55.
    AppendLocked(folder_.Log(), LineOf(10000));
    ASSERT_TRUE(WaitUntil([&] { return HistoryTotals(Hive()).lastBalance == 10000; }, kLimit))
        << ReadFile(folder_.Output());

    // Balances 95.45, 90.90, ...: the first piece of each, "12:00:01 s42 9", reads as 9.
    const int lines = writer == Writer::AByteEvery10Ms ? 3 : 20;
    long cents = 10000;
    // Twenty steps of 4.55 take 91.00 and end at 9.00, so the balance stays positive.
    for (int i = 0; i < lines; ++i) {
        cents -= 455;
        Write(writer, LineOf(cents));
        std::this_thread::sleep_for(50ms);
    }
    // Both conditions are needed: a reading is stored before its lines leave the log.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return HistoryTotals(Hive()).lastBalance == cents && ReadFile(folder_.Log()).empty();
        },
        kLimit))
        << ReadFile(folder_.Output()) << "history: debits " << HistoryTotals(Hive()).debits
        << ", top-ups " << HistoryTotals(Hive()).topups << ", last balance "
        << HistoryTotals(Hive()).lastBalance << " (cents); written: debits " << 10000 - cents
        << ", last balance " << cents;

    const Totals totals = HistoryTotals(Hive());
    // The sums reveal a piece taken for a balance even if the last balance is right: 100.00, 9,
    // 95.45 would give debits of 91.00 and an extra top-up of 86.45.
    EXPECT_EQ(totals.debits, 10000 - cents);
    EXPECT_EQ(totals.topups, 10000);  // the first balance, from a hive without history
    // A counter never stored becomes -1, which cannot match.
    EXPECT_NEAR(folder_.StoredCountMinus().value_or(-1), (10000 - cents) / 100.0, 1e-6);
    EXPECT_TRUE(service.Running());
}

INSTANTIATE_TEST_SUITE_P(
    Writers, LogTailE2eTest,
    ::testing::Combine(::testing::Values(Writer::TwoPieces20MsApart, Writer::AByteEvery10Ms),
                       ::testing::Values("", "poll")),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == Writer::TwoPieces20MsApart
                               ? "TwoPieces20MsApart"
                               : "AByteEvery10Ms") +
               (*std::get<1>(info.param) != '\0' ? "_Poll" : "_Watched");
    });

}  // namespace
}  // namespace ledgerix::testing
