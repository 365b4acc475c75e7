#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/amount_parse.h"
#include "core/service_state.h"
#include "long_path_tree.h"
#include "platform/fakes/fake_platform.h"
#include "store/change_detection.h"
#include "store/counter_store.h"
#include "store/log_reader.h"
#include "store/service_store.h"
#include "store/store_key.h"
#include "test_support.h"

namespace ledgerix {
namespace {

using testing::kCountingDayBegan;
using testing::Line;
using testing::ReadFile;
using testing::StoredDouble;
using testing::WriteFile;

constexpr double kCounted = 40.0;

void SetModified(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class ChangeDetection : public ::testing::Test {
  protected:
    void SetUp() override {
        state.services = platform.services;
        state.hivePath = registry::HivePath();
        state.settings.logPath = dir.Path("kam.log");
        state.balance.current = 100.0;
        state.counter.spentOnCountingDay = kCounted;
        state.counter.countingDay = DaysSince1899Of(kCountingDayBegan);
        platform.clock.Set(CalendarTime{2026, 3, 10, 12, 0, 0, 0});
    }
    // One poll; counts the stat calls it made and the lines it read.
    bool Poll() {
        const int before = platform.files.stampCalls;
        linesRead = 0;
        const bool result = CheckLogChanges(state, platform.clock.Read(), {},
                                            [this](std::string_view) { ++linesRead; });
        EXPECT_EQ(platform.files.stampCalls - before, 1);
        return result;
    }

    void ExpectNothingStored() {
        EXPECT_FALSE(StoredDouble(store::kLastCountMinus));
        EXPECT_FALSE(StoredDouble(store::kLastCountDate));
    }

    fakes::FakePlatform platform;
    ServiceState state;
    testing::TempDir dir;
    testing::ScopedEnv hive{"LEDGERIX_REGISTRY", dir.Path("registry.db")};
    int linesRead = 0;
};

TEST_F(ChangeDetection, NoLogOrADirectoryIsNoChange) {
    std::filesystem::create_directory(dir.Path("folder"));
    for (const std::string& path : {dir.Path("missing"), dir.Path("folder")}) {
        state.settings.logPath = path;
        EXPECT_FALSE(Poll());
        EXPECT_EQ(linesRead, 0);
    }
    EXPECT_FALSE(state.logStampSeen);
    EXPECT_EQ(state.balance.current, 100.0);
    EXPECT_EQ(state.counter.spentOnCountingDay, kCounted);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("registry.db")));
}

// A poll that finds the stamp unchanged asks for the stamp once and reads nothing, even when
// the bytes changed behind an identical stamp.
TEST_F(ChangeDetection, AnUnchangedStampIsNotRead) {
    const std::string content = Line("n/a") + "\n";
    WriteFile(state.settings.logPath, content);
    EXPECT_FALSE(Poll());  // the first poll reads: no balance, nothing to show or take
    EXPECT_EQ(linesRead, 1);
    ASSERT_TRUE(state.logStampSeen);
    const FileStamp seen = *state.logStampSeen;

    WriteFile(state.settings.logPath, Line("050") + "\n");
    SetModified(state.settings.logPath, seen.mtimeSeconds, seen.mtimeNanoseconds);
    const int regularFileCalls = platform.files.isRegularFileCalls;
    EXPECT_FALSE(Poll());
    EXPECT_EQ(linesRead, 0);
    EXPECT_EQ(platform.files.isRegularFileCalls, regularFileCalls);
    EXPECT_EQ(state.balance.current, 100.0);

    // One nanosecond later is a change.
    SetModified(state.settings.logPath, seen.mtimeSeconds, seen.mtimeNanoseconds + 1);
    EXPECT_TRUE(Poll());
    EXPECT_EQ(state.balance.change, 50.0);
}

TEST_F(ChangeDetection, AStampMovingBackwardsIsAChange) {
    WriteFile(state.settings.logPath, Line("100") + "\n");
    EXPECT_FALSE(Poll());  // the same balance: taken out, not shown
    EXPECT_FALSE(Poll());  // the emptied log, read once more
    ASSERT_TRUE(state.logStampSeen);

    // The same file, same size, written with an older time.
    WriteFile(state.settings.logPath, Line("095") + "\n");
    SetModified(state.settings.logPath, state.logStampSeen->mtimeSeconds - 3600, 0);
    EXPECT_TRUE(Poll());
    EXPECT_EQ(state.balance.change, 5.0);

    EXPECT_FALSE(Poll());  // the emptied log, read once more
    ASSERT_TRUE(state.logStampSeen);

    // An older file put in the log's place.
    const std::string older = dir.Path("older.log");
    WriteFile(older, Line("90") + "\n");
    SetModified(older, 978'307'200, 0);  // 2001-01-01
    std::filesystem::rename(older, state.settings.logPath);
    EXPECT_TRUE(Poll());
    EXPECT_EQ(state.balance.change, 5.0);
    EXPECT_EQ(state.balance.current, 90.0);
}

struct DayCase {
    const char* name;
    CalendarTime now;
    double change;  // > 0 spent, < 0 topped up
    double counter;
    bool restarted;
    bool stored;
};

void PrintTo(const DayCase& c, std::ostream* out) {
    *out << c.name;
}

class CountingDay : public ChangeDetection, public ::testing::WithParamInterface<DayCase> {};

TEST_P(CountingDay, RestartsOnAnotherCalendarDateAndAddsDebits) {
    const DayCase& c = GetParam();
    platform.clock.Set(c.now);
    WriteFile(state.settings.logPath, Line(std::to_string(100.0 - c.change)) + "\n");

    EXPECT_TRUE(Poll());

    EXPECT_EQ(state.balance.change, c.change);
    EXPECT_EQ(state.counter.spentOnCountingDay, c.counter);
    const DaysSince1899 date =
        c.restarted ? DaysSince1899Of(c.now) : DaysSince1899Of(kCountingDayBegan);
    EXPECT_EQ(state.counter.countingDay, date);
    if (c.stored) {
        EXPECT_EQ(StoredDouble(store::kLastCountMinus), c.counter);
        EXPECT_EQ(StoredDouble(store::kLastCountDate), date);
    } else {
        ExpectNothingStored();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountingDay,
    ::testing::Values(
        DayCase{"DebitSameDay", {2026, 3, 10, 12, 0, 0, 0}, 15.0, 55.0, false, true},
        DayCase{"DebitLastMoment", {2026, 3, 10, 23, 59, 59, 999}, 15.0, 55.0, false, true},
        DayCase{"DebitNextDay", {2026, 3, 11, 9, 30, 0, 0}, 15.0, 15.0, true, true},
        DayCase{"DebitAtMidnight", {2026, 3, 11, 0, 0, 0, 0}, 15.0, 15.0, true, true},
        DayCase{"DebitOneMonthLater", {2026, 4, 10, 12, 0, 0, 0}, 15.0, 15.0, true, true},
        DayCase{"DebitOneYearLater", {2027, 3, 10, 12, 0, 0, 0}, 15.0, 15.0, true, true},
        // A clock set back to a day already counted keeps the count going.
        DayCase{"DebitClockWentBackADay", {2026, 3, 9, 12, 0, 0, 0}, 15.0, 55.0, false, true},
        DayCase{"DebitClockWentBackAYear", {2025, 12, 31, 23, 0, 0, 0}, 15.0, 55.0, false, true},
        DayCase{"DebitEarlierSameDay", {2026, 3, 10, 7, 0, 0, 0}, 15.0, 55.0, false, true},
        DayCase{"TopUpClockWentBack", {2026, 3, 9, 12, 0, 0, 0}, -20.0, kCounted, false, false},
        DayCase{"TopUpNextDay", {2026, 3, 11, 9, 30, 0, 0}, -20.0, 0.0, true, true},
        DayCase{"TopUpSameDay", {2026, 3, 10, 12, 0, 0, 0}, -20.0, kCounted, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChangeDetection, ACountingDateLongAgoOrNoDateRestarts) {
    for (double stored : {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e18, 0.0}) {
        SCOPED_TRACE(stored);
        state.counter.spentOnCountingDay = kCounted;
        state.counter.countingDay = stored;
        state.logStampSeen.reset();
        state.balance.current = 100.0;
        WriteFile(state.settings.logPath, Line("85") + "\n");
        EXPECT_TRUE(Poll());
        EXPECT_EQ(state.counter.spentOnCountingDay, 15.0);
        EXPECT_EQ(state.counter.countingDay, LocalNow(platform.clock));
    }
}

// The counting day and an empty store's default follow the moment the caller passes in,
// whatever the clock says meanwhile.
TEST_F(ChangeDetection, TheMomentPassedInDecidesTheCountingDay) {
    const struct {
        const char* what;
        CalendarTime now;
        double counter;
        DaysSince1899 began;
    } cases[] = {
        {"the next day",
         {2026, 3, 11, 9, 30, 0, 0},
         15.0,
         DaysSince1899Of(CalendarTime{2026, 3, 11, 9, 30, 0, 0})},
        {"the same day",
         {2026, 3, 10, 23, 0, 0, 0},
         kCounted + 15.0,
         DaysSince1899Of(kCountingDayBegan)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform.clock.Set(CalendarTime{2026, 3, 12, 12, 0, 0, 0});  // not the moment given
        state.counter = {kCounted, DaysSince1899Of(kCountingDayBegan)};
        state.balance.current = 100.0;
        state.logStampSeen.reset();
        WriteFile(state.settings.logPath, Line("85") + "\n");
        EXPECT_TRUE(CheckLogChanges(
            state, Moment{c.now, platform.clock.UtcMs(), platform.clock.MonotonicMs()}));
        EXPECT_EQ(state.counter.spentOnCountingDay, c.counter);
        EXPECT_EQ(state.counter.countingDay, c.began);
    }

    // An empty store: the settings are the defaults, the counting day begins at the moment
    // given.
    const testing::ScopedEnv empty{"LEDGERIX_REGISTRY", dir.Path("empty.db")};
    ServiceState loaded;
    loaded.services = platform.services;
    loaded.hivePath = registry::HivePath();
    LoadServiceStore(loaded, 45000.5);
    EXPECT_FALSE(loaded.owed.Any());
    EXPECT_EQ(loaded.counter.spentOnCountingDay, 0.0);
    EXPECT_EQ(loaded.counter.countingDay, 45000.5);
}

struct NoChangeCase {
    const char* name;
    std::string content;
    double current;
    std::string left;
};

void PrintTo(const NoChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class NoChange : public ChangeDetection, public ::testing::WithParamInterface<NoChangeCase> {};

// Nothing to show: nothing is stored. A log without a good line keeps its lines and its stamp
// is remembered; good lines are taken out, and the emptied log is read once more.
TEST_P(NoChange, StoresNothing) {
    const NoChangeCase& c = GetParam();
    WriteFile(state.settings.logPath, c.content);
    const std::optional<FileStamp> before = platform.files.Stamp(state.settings.logPath);

    EXPECT_FALSE(Poll());

    EXPECT_EQ(state.balance.change, 0.0);
    EXPECT_EQ(state.balance.current, c.current);
    EXPECT_EQ(state.counter.spentOnCountingDay, kCounted);
    ExpectNothingStored();
    EXPECT_EQ(ReadFile(state.settings.logPath), c.left);
    EXPECT_EQ(state.logStampSeen, c.left == c.content ? before : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoChange,
    ::testing::Values(NoChangeCase{"Empty", "", 100.0, ""},
                      NoChangeCase{"SameBalance", Line("100.00") + "\n", 100.0, ""},
                      NoChangeCase{"SameBalanceTwice", Line("100") + "\n" + Line("100,0") + "\n",
                                   100.0, ""},
                      NoChangeCase{"NoGoodLine", Line("8x5") + "\n10:02 s1 disconnected\n", 100.0,
                                   Line("8x5") + "\n10:02 s1 disconnected\n"},
                      NoChangeCase{"Overflows", Line("1e999"), 100.0, Line("1e999")}),
    [](const auto& info) { return std::string(info.param.name); });

// Two debits between two polls, a debit and a status line, a debit and a top-up, a debit
// undone: every debit is counted, and every reading whose balance moved is shown.
TEST_F(ChangeDetection, EveryDebitOfAReadingIsCounted) {
    const struct {
        std::string content;
        double change;
        double counted;
    } readings[] = {
        {Line("90") + "\n" + Line("80") + "\n", 20.0, kCounted + 20.0},
        {Line("75") + "\n10:02 s1 disconnected\n", 5.0, kCounted + 25.0},
        {Line("70") + "\n" + Line("130") + "\n" + Line("120") + "\n", -45.0, kCounted + 40.0},
        {Line("110") + "\n" + Line("120") + "\n", 0.0, kCounted + 50.0},
    };
    state.balance.current = 100.0;
    for (const auto& reading : readings) {
        SCOPED_TRACE(reading.content);
        state.logStampSeen.reset();
        WriteFile(state.settings.logPath, reading.content);
        EXPECT_TRUE(Poll());
        EXPECT_EQ(state.balance.change, reading.change);
        EXPECT_EQ(state.counter.spentOnCountingDay, reading.counted);
        EXPECT_EQ(StoredDouble(store::kLastCountMinus), reading.counted);
        EXPECT_EQ(ReadFile(state.settings.logPath), "");
    }
}

// A writer that ends every append with 0x1A, as DOS programs do: every line is read, each
// append at a poll of its own, and nothing stays behind a 0x1A.
TEST_F(ChangeDetection, EveryLineAfterAnEndOfTextIsRead) {
    const std::string eot = "\x1A";
    state.balance.current = 100.0;
    WriteFile(state.settings.logPath, eot + Line("100") + "\r\n" + eot + Line("95") + "\r\n" + eot);
    testing::AppendFile(state.settings.logPath, Line("90") + "\r\n" + Line("85") + "\r\n" + eot);
    std::vector<double> shown;
    for (int poll = 0; poll < 20; ++poll) {
        if (Poll()) shown.push_back(state.balance.change);
        if (poll == 3)
            testing::AppendFile(state.settings.logPath, "10:02 s1 disconnected\r\n" + eot + eot);
        if (poll == 6) testing::AppendFile(state.settings.logPath, Line("80") + "\r\n" + eot);
    }
    EXPECT_EQ(shown, (std::vector<double>{5.0, 10.0, 5.0}));
    EXPECT_EQ(state.balance.current, 80.0);
    EXPECT_EQ(state.counter.spentOnCountingDay, kCounted + 20.0);
    EXPECT_EQ(ReadFile(state.settings.logPath), "");
}

// A log the service may not cut (another user's, read-only to it) keeps every text it holds;
// each is read in turn, though the file never changes again: texts written while the service
// was not running must not wait for the dialer's next line.
TEST_F(ChangeDetection, EveryTextOfALogItMayNotCutIsReadWithoutANewWrite) {
    const std::string eot = "\x1A";
    ASSERT_EQ(::chmod(dir.Root().c_str(), 0777), 0);  // the hive is written by the reader's user
    state.logCutRecordPath = dir.Path("registry.db-logcut");  // as the service has it
    WriteFile(state.settings.logPath, Line("95") + "\n" + eot + Line("90") + "\n" + eot +
                                          Line("85") + "\n" + eot + Line("80") + "\n");
    ASSERT_EQ(::chmod(state.settings.logPath.c_str(), 0444), 0);
    // Modes do not stop root: the looks are then made as another user.
    const bool asOther = ::geteuid() == 0;
    for (int poll = 0; poll < 8; ++poll) {
        if (asOther) {
            ASSERT_EQ(::seteuid(65534), 0);
        }
        Poll();
        if (asOther) {
            ASSERT_EQ(::seteuid(0), 0);
        }
    }
    EXPECT_EQ(state.balance.current, 80.0);
    EXPECT_EQ(state.counter.spentOnCountingDay, kCounted + 20.0);
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), kCounted + 20.0);
    EXPECT_EQ(ReadFile(state.settings.logPath).size(),
              4 * Line("95").size() + 4 + 3);  // left as it was
}

// After an emptying the log is read once more (now empty), then polls are idle again.
TEST_F(ChangeDetection, ReadsOncePerCallAndOnceMoreAfterAnEmptying) {
    WriteFile(state.settings.logPath, Line("95") + "\n" + Line("85") + "\n");
    EXPECT_TRUE(Poll());
    EXPECT_EQ(linesRead, 2);
    EXPECT_EQ(state.counter.spentOnCountingDay, kCounted + 15.0);
    EXPECT_EQ(ReadFile(state.settings.logPath), "");
    EXPECT_FALSE(state.logStampSeen);

    EXPECT_FALSE(Poll());
    EXPECT_EQ(linesRead, 1);  // the one empty line of an empty file
    EXPECT_EQ(state.logStampSeen, platform.files.Stamp(state.settings.logPath));
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), kCounted + 15.0);

    EXPECT_FALSE(Poll());
    EXPECT_EQ(linesRead, 0);
}

// A last line without a line end is taken by the poll after the one that found it, though
// the stamp stays the same; while it grows, it waits. Once it is taken, polls are idle again.
TEST_F(ChangeDetection, AnUnendedLastLineIsTakenAtThePollAfterIfUnchanged) {
    WriteFile(state.settings.logPath, Line("95") + "\n12:00:01 s42 8");
    EXPECT_TRUE(Poll());
    EXPECT_EQ(linesRead, 1);
    EXPECT_EQ(state.balance.current, 95.0);
    // The line taken waits in the log with it (kept: the next reading goes on after it).
    EXPECT_EQ(ReadFile(state.settings.logPath), Line("95") + "\n12:00:01 s42 8");

    platform.clock.AdvanceMs(kTailSettleMs);
    testing::AppendFile(state.settings.logPath, "0");
    EXPECT_FALSE(Poll());  // grown since: it waits again
    EXPECT_EQ(linesRead, 0);
    EXPECT_EQ(state.balance.current, 95.0);

    EXPECT_FALSE(Poll());  // the same stamp, the same line, but found so only now
    EXPECT_EQ(linesRead, 0);
    platform.clock.AdvanceMs(kTailSettleMs);
    EXPECT_TRUE(Poll());  // the same a poll later: taken
    EXPECT_EQ(linesRead, 1);
    EXPECT_EQ(state.balance.change, 15.0);
    EXPECT_EQ(state.counter.spentOnCountingDay, kCounted + 20.0);
    EXPECT_EQ(ReadFile(state.settings.logPath), "");

    EXPECT_FALSE(Poll());  // the emptied log, read once more
    EXPECT_FALSE(Poll());
    EXPECT_EQ(linesRead, 0);
}

// A log whose path is longer than PATH_MAX is polled like any other.
TEST_F(ChangeDetection, ALogBeyondPathMaxIsPolled) {
    testing::LongPathTree tree(dir.Root().string());
    state.settings.logPath = tree.Path("kam.log");
    tree.Write("kam.log", Line("95") + "\n");
    EXPECT_TRUE(Poll());
    EXPECT_EQ(linesRead, 1);
    EXPECT_EQ(state.balance.change, 5.0);
    EXPECT_EQ(tree.Stat("kam.log").st_size, 0);

    EXPECT_FALSE(Poll());
    EXPECT_EQ(linesRead, 1);
    ASSERT_TRUE(state.logStampSeen);
    EXPECT_EQ(state.logStampSeen->inode, tree.Stat("kam.log").st_ino);

    EXPECT_FALSE(Poll());
    EXPECT_EQ(linesRead, 0);
}

TEST_F(ChangeDetection, ALockedLogIsTriedAgainAtTheNextPoll) {
    WriteFile(state.settings.logPath, Line("85") + "\n");
    const int dialer = ::open(state.settings.logPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(dialer, 0);
    ASSERT_EQ(::flock(dialer, LOCK_EX), 0);

    EXPECT_FALSE(Poll());
    EXPECT_FALSE(state.logStampSeen);
    EXPECT_EQ(state.balance.current, 100.0);
    ExpectNothingStored();

    ::close(dialer);
    EXPECT_TRUE(Poll());
    EXPECT_EQ(state.balance.change, 15.0);
}

// Amounts at the edge of what a balance can be: the changes stay exact, and a line beyond it
// (even one a double holds) is passed over, so nothing grows infinite.
TEST_F(ChangeDetection, ExtremeAmountsStayDefined) {
    state.balance.current = -kMaxBalance;
    WriteFile(state.settings.logPath, Line("1e12") + "\n");
    EXPECT_TRUE(Poll());
    EXPECT_EQ(state.balance.change, -2 * kMaxBalance);
    EXPECT_EQ(state.counter.spentOnCountingDay, kCounted);

    WriteFile(state.settings.logPath, Line("-1000000000000") + "\n");
    EXPECT_TRUE(Poll());
    EXPECT_EQ(state.balance.change, 2 * kMaxBalance);
    EXPECT_EQ(state.counter.spentOnCountingDay, kCounted + 2 * kMaxBalance);

    for (const char* beyond : {"1.7e308", "-1.7e308", "1e999"}) {
        SCOPED_TRACE(beyond);
        WriteFile(state.settings.logPath, Line(beyond) + "\n");  // no balance: passed over
        EXPECT_FALSE(Poll());
        EXPECT_EQ(state.balance.current, -kMaxBalance);
    }
}

}  // namespace
}  // namespace ledgerix
