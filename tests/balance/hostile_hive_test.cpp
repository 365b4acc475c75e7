// Hives that someone (a hand with sqlite3, a bad sector, a stray write) has left with values
// no Ledgerix wrote: every value read back is checked before use, a history that refuses its
// rows never stops the counting, and whatever is wrong is said once, in words that are true.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/service_state.h"
#include "platform/fakes/fake_platform.h"
#include "raw_sqlite.h"
#include "registry/history.h"
#include "registry/hive.h"
#include "store/change_detection.h"
#include "store/service_store.h"
#include "test_support.h"

namespace ledgerix {
namespace {

using testing::AppendFile;
using testing::Line;
using testing::RawExec;
using testing::RawInt;
using testing::ReadFile;
using testing::StoredDouble;

std::string Lines(const std::vector<std::string>& balances) {
    std::string text;
    for (const auto& balance : balances) text += Line(balance) + "\n";
    return text;
}

// Every notice the service's cycle would print after a look, in its order.
std::vector<std::string> Notices(ServiceState& state) {
    std::vector<std::string> said;
    for (const auto& notice :
         {TakeCounterStoreNotice(state), TakeHistoryNotice(state), TakeNoLogNotice(state)}) {
        if (notice) said.push_back(*notice);
    }
    return said;
}

constexpr double kCounted = 50.0;  // the day's counter before the start

class HostileHive : public ::testing::Test {
  protected:
    void SetUp() override { platform.clock.Set(CalendarTime{2026, 3, 10, 12, 0, 0, 0}); }

    // A hive at `hivePath` of a service that has counted before: the day's counter, one
    // history row (balance 100) and the mark of its line.
    void Seed() {
        auto key = store::StoreKey::CreateAndOpen(store::AtHive(registry::HivePath()));
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->WriteText(store::kLogPath, std::u16string(log.begin(), log.end())));
        ASSERT_TRUE(key->WriteDouble(store::kLastCountMinus, kCounted));
        ASSERT_TRUE(
            key->WriteDouble(store::kLastCountDate, DaysSince1899Of(testing::kCountingDayBegan)));
        key.reset();
        Start();
        testing::WriteFile(log, Lines({"100"}));
        ASSERT_TRUE(Poll());
        ASSERT_EQ(ReadFile(log), "");
        ASSERT_EQ(RawInt(hivePath, "SELECT count(*) FROM history"), 1);
        ASSERT_EQ(Notices(state), std::vector<std::string>{});
    }

    // A service start over the hive as it is now.
    void Start() {
        state = {};
        state.services = platform.services;
        state.hivePath = registry::HivePath();
        LoadServiceStore(state, LocalNow(platform.clock));
        ASSERT_FALSE(state.owed.Any());
    }

    bool Poll() { return CheckLogChanges(state, platform.clock.Read()); }

    testing::TempDir dir;
    std::string hivePath;
    std::string log = dir.Path("kam.log");
    fakes::FakePlatform platform;
    ServiceState state;
};

struct HostileCase {
    const char* name;
    std::string sql;     // run on the hive before the start; empty: its index page overwritten
    double heldAtStart;  // the balance the start goes on from
    double counted;      // the day's counter after the lines 95 and 90
    std::int64_t rows;   // the history's rows after them; -1: not asked (a corrupt index)
    std::string said;    // in the one notice, said once
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

class HostileValue : public HostileHive, public ::testing::WithParamInterface<HostileCase> {};

// A hive holding one reading (balance 100, the mark of its line) and a day's counter of 50,
// then harmed. At the next start come the lines 95 and 90: they are counted and leave the log,
// the counter is stored, and what is wrong is said once, in one line.
TEST_P(HostileValue, IsCheckedOrLeftOutAndTheCountingGoesOn) {
    const HostileCase& c = GetParam();
    hivePath = dir.Path("registry.db");
    const testing::ScopedEnv here{"LEDGERIX_REGISTRY", hivePath};
    Seed();
    if (c.sql.empty()) {
        ASSERT_TRUE(testing::CorruptRootPage(hivePath, "history_by_day"));
    } else {
        ASSERT_TRUE(RawExec(hivePath, c.sql));
    }
    Start();
    EXPECT_EQ(state.balance.current, c.heldAtStart);

    AppendFile(log, Lines({"95", "90"}));
    EXPECT_TRUE(Poll());
    EXPECT_EQ(ReadFile(log), "");  // counted, and cut
    EXPECT_EQ(state.counter.spentOnCountingDay, c.counted);
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), c.counted);
    if (c.rows >= 0) {
        EXPECT_EQ(RawInt(hivePath, "SELECT count(*) FROM history"), c.rows);
    }

    const std::vector<std::string> said = Notices(state);
    ASSERT_EQ(said.size(), 1U) << ::testing::PrintToString(said);
    EXPECT_NE(said[0].find(c.said), std::string::npos) << said[0];
    EXPECT_EQ(said[0].find('\n'), std::string::npos);

    // Said once: the next line is counted without a word.
    AppendFile(log, Lines({"85"}));
    EXPECT_TRUE(Poll());
    EXPECT_EQ(ReadFile(log), "");
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), c.counted + 5);
    EXPECT_EQ(Notices(state), std::vector<std::string>{});
}

const std::string kMax = "9223372036854775807";

INSTANTIATE_TEST_SUITE_P(
    Hives, HostileValue,
    ::testing::Values(
        // The log's mark: left out, so the log is read from its start.
        HostileCase{"MarkBeforeTheStart", "UPDATE history_mark SET read_to = -1", 100, 60, 2,
                    "read_to = -1 is no place in a log"},
        HostileCase{"MarkAbsurdlyFar", "UPDATE history_mark SET read_to = " + kMax, 100, 60, 2,
                    "read_to = " + kMax + " is no place in a log"},
        HostileCase{"MarkNoWholeNumber", "UPDATE history_mark SET read_to = 1.5", 100, 60, 2,
                    "read_to is not a whole number"},
        HostileCase{"HashOfText", "UPDATE history_mark SET read_hash = 'abc'", 100, 60, 2,
                    "read_hash is not a 64-bit hash"},
        HostileCase{"HashOfTwoBytes", "UPDATE history_mark SET read_hash = x'0102'", 100, 60, 2,
                    "read_hash is not a 64-bit hash"},
        // The day's counter: 0 from now.
        HostileCase{"CounterNaN",
                    "UPDATE vals SET data = x'000000000000f87f' WHERE name = 'lastcountminus'", 100,
                    10, 2, "lastcountminus = nan is no day's spending"},
        HostileCase{"CounterBelowZero",
                    "UPDATE vals SET data = x'000000000000f0bf' WHERE name = 'lastcountminus'", 100,
                    10, 2, "lastcountminus = -1 is no day's spending"},
        HostileCase{"Counter1e308",
                    "UPDATE vals SET data = x'a0c8eb85f3cce17f' WHERE name = 'lastcountminus'", 100,
                    10, 2, "lastcountminus = 1e+308 is no day's spending"},
        HostileCase{"CounterOfText", "UPDATE vals SET data = 'abc' WHERE name = 'lastcountminus'",
                    100, 10, 2, "lastcountminus is not 8 bytes of REG_BINARY"},
        HostileCase{"CountDateNoDate",
                    "UPDATE vals SET data = x'9c7500883ce4377e' WHERE name = 'lastcountdate'", 100,
                    10, 2, "lastcountdate = 1.0000000000000001e+300 is no date"},
        // The last balance: left out, so the first line is a top-up from 0.
        HostileCase{"LastBalance1e308", "UPDATE history SET balance = 1e308", 0, 55, 2,
                    "the last reading's balance 1e+308 is no balance"},
        HostileCase{"LastBalanceInfinite", "UPDATE history SET balance = 9e999", 0, 55, 2,
                    "the last reading's balance inf is no balance"},
        HostileCase{"LastBalanceMinus1e15", "UPDATE history SET balance = -1e15", 0, 55, 2,
                    "the last reading's balance -1000000000000000 is no balance"},
        HostileCase{"LastBalanceOfText", "UPDATE history SET balance = 'abc'", 0, 55, 2,
                    "the last reading's balance is not a number"},
        // A history that refuses rows: the counter and the cut go on without them.
        HostileCase{"TriggerRefusingRows",
                    "CREATE TRIGGER no_rows BEFORE INSERT ON history BEGIN"
                    " SELECT RAISE(ABORT, 'no more rows here'); END",
                    100, 60, 1, "its rows are refused (no more rows here)"},
        HostileCase{"TriggerRefusingTheMark",
                    "CREATE TRIGGER no_mark BEFORE INSERT ON history_mark BEGIN"
                    " SELECT RAISE(ABORT, 'no mark here'); END",
                    100, 60, 2, "the log's mark is refused (no mark here)"},
        HostileCase{"HistoryAView",
                    "ALTER TABLE history RENAME TO history_kept;"
                    " CREATE VIEW history AS SELECT * FROM history_kept",
                    100, 60, 1, "cannot modify history because it is a view"},
        HostileCase{"RowNumbersUsedUp",
                    "UPDATE sqlite_sequence SET seq = " + kMax + " WHERE name = 'history'", 100, 60,
                    1, "(the history's row numbers are used up); to number them again"},
        HostileCase{"CorruptIndexPage", "", 100, 60, -1, "database disk image is malformed"}),
    [](const auto& info) { return std::string(info.param.name); });

// Readings whose rows the history does not take leave their balance in the key: a start goes
// on from it, never from the history's older last row (which would count a debit twice), and
// once a row goes in again the history's last row decides once more.
TEST_F(HostileHive, AStartAfterRowsLeftOutGoesOnFromTheLastBalanceCounted) {
    const struct {
        const char* what;
        const char* harm;
        const char* mend;
        double counted;  // after 95 and 90: from 100, or from 0 when nothing was held
    } cases[] = {
        {"a trigger",
         "CREATE TRIGGER no_rows BEFORE INSERT ON history BEGIN SELECT RAISE(ABORT, 'no'); END",
         "DROP TRIGGER no_rows", kCounted + 10},
        {"a view",
         "ALTER TABLE history RENAME TO history_kept;"
         " CREATE VIEW history AS SELECT * FROM history_kept",
         "DROP VIEW history; ALTER TABLE history_kept RENAME TO history", kCounted + 10},
        {"a newer history", "UPDATE history_format SET version = 2",
         "UPDATE history_format SET version = 1", kCounted + 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir own;
        hivePath = own.Path("registry.db");
        const testing::ScopedEnv here{"LEDGERIX_REGISTRY", hivePath};
        Seed();
        ASSERT_TRUE(RawExec(hivePath, c.harm));
        Start();
        AppendFile(log, Lines({"95", "90"}));
        ASSERT_TRUE(Poll());
        ASSERT_EQ(StoredDouble(store::kLastCountMinus), c.counted);

        Start();
        EXPECT_EQ(state.balance.current, 90.0);
        AppendFile(log, Lines({"85"}));
        ASSERT_TRUE(Poll());
        EXPECT_EQ(StoredDouble(store::kLastCountMinus), c.counted + 5);  // not 15 from 100
        EXPECT_EQ(StoredDouble(store::kLastBalance), 85.0);

        // The history takes rows again: the key lets go of the balance.
        ASSERT_TRUE(RawExec(hivePath, c.mend));
        AppendFile(log, Lines({"80"}));
        ASSERT_TRUE(Poll());
        EXPECT_EQ(StoredDouble(store::kLastBalance), std::nullopt);
        Start();
        EXPECT_EQ(state.balance.current, 80.0);
        EXPECT_EQ(state.balance.paymentDateText, "25.12.2026");
    }
}

// The reader's bound on a balance: a line beyond any account's balance is passed over like a
// line whose balance is no number, however it is written, so it never makes the counter
// absurd or turns the next debit into a top-up.
TEST_F(HostileHive, ALineBeyondAnyBalanceIsPassedOver) {
    hivePath = dir.Path("registry.db");
    const testing::ScopedEnv here{"LEDGERIX_REGISTRY", hivePath};
    Seed();
    AppendFile(
        log, Lines({"95", "1e308", "999999999999999", "-1e15", "1000000000000.01", "9e999", "90"}));
    EXPECT_TRUE(Poll());
    EXPECT_EQ(ReadFile(log), "");
    EXPECT_EQ(state.balance.current, 90.0);
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), kCounted + 10);
    // The largest balance there can be is still one.
    AppendFile(log, Lines({"1000000000000", "-1e12"}));
    EXPECT_TRUE(Poll());
    EXPECT_EQ(state.balance.current, -1e12);
}

// A hive whose keys and values SQLite cannot read is named as damaged, with SQLite's reason and
// what to do, never taken for a hive in which no log was chosen.
TEST_F(HostileHive, AHiveDamagedWhereTheSettingsLiveIsNamedSo) {
    const struct {
        const char* what;
        std::function<bool(const std::string&)> harm;
        const char* reason;
    } cases[] = {
        {"a corrupt page of values",
         [](const std::string& file) { return testing::CorruptRootPage(file, "vals"); },
         "database disk image is malformed"},
        {"a corrupt page of the keys' index",
         [](const std::string& file) {
             return testing::CorruptRootPage(file, "sqlite_autoindex_keys_1");
         },
         "database disk image is malformed"},
        {"a file cut short",
         [](const std::string& file) {
             const auto size = RawInt(file, "PRAGMA page_size");
             return size && ::truncate(file.c_str(), *size) == 0;
         },
         "database disk image is malformed"},
        {"a header overwritten",
         [](const std::string& file) {
             std::string bytes = ReadFile(file);
             bytes.replace(0, 100, std::string(100, '\x5a'));
             testing::WriteFile(file, bytes);
             return true;
         },
         "file is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir own;
        hivePath = own.Path("registry.db");
        const testing::ScopedEnv here{"LEDGERIX_REGISTRY", hivePath};
        Seed();
        ASSERT_TRUE(c.harm(hivePath));
        Start();
        AppendFile(log, Lines({"95"}));
        EXPECT_FALSE(Poll());
        const std::vector<std::string> said = Notices(state);
        ASSERT_EQ(said.size(), 1U) << ::testing::PrintToString(said);
        EXPECT_EQ(said[0].rfind(
                      "ledgerix: Файл настроек " + hivePath + " повреждён (" + c.reason + ")", 0),
                  0U)
            << said[0];
        EXPECT_NE(said[0].find("mv '" + hivePath + "' '" + hivePath + ".damaged'"),
                  std::string::npos)
            << said[0];
        EXPECT_FALSE(Poll());
        EXPECT_EQ(Notices(state), std::vector<std::string>{});
        testing::WriteFile(log, "");
    }
}

}  // namespace
}  // namespace ledgerix
