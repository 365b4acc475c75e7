// The history the service records: one row per reading that took a good line, in the
// counter's transaction; the balance a start goes on from; and the bytes a crash between
// storing a reading and removing its lines left at the head of the log.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "core/notification_model.h"
#include "core/service_state.h"
#include "platform/fakes/fake_platform.h"
#include "registry/history.h"
#include "registry/hive.h"
#include "store/change_detection.h"
#include "store/log_reader.h"
#include "store/service_store.h"
#include "test_support.h"

namespace ledgerix {
namespace {

using registry::HistoryDay;
using registry::HistoryRow;
using testing::AppendFile;
using testing::Line;
using testing::ReadFile;
using testing::StoredDouble;
using testing::WriteFile;

constexpr std::int64_t kHour = 3'600'000;

int RunSql(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open(file.c_str(), &db);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

std::string Lines(const std::vector<std::string>& balances,
                  const std::string& date = "25.12.2026") {
    std::string text;
    for (const auto& balance : balances) text += Line(balance, date) + "\n";
    return text;
}

class HistoryRecord : public ::testing::Test {
  protected:
    void SetUp() override {
        platform.clock.utcOffsetMs = 3 * kHour;  // Moscow time
        Start(state);
    }

    // A service start over the store as it is now.
    void Start(ServiceState& fresh) {
        fresh = {};
        fresh.services = platform.services;
        fresh.hivePath = registry::HivePath();
        LoadServiceStore(fresh, LocalNow(platform.clock));
        ASSERT_FALSE(fresh.owed.Any());
        ASSERT_EQ(fresh.settings.logPath, log);
    }

    bool Poll(ServiceState& on) { return CheckLogChanges(on, platform.clock.Read()); }

    std::vector<HistoryRow> Rows() {
        std::vector<HistoryRow> rows;
        auto hive = registry::Hive::Open(dir.Path("registry.db"), registry::Hive::Mode::Read);
        if (!hive) return rows;
        registry::History(*hive).ForEach("", "", [&](const HistoryRow& row) {
            rows.push_back(row);
            return true;
        });
        return rows;
    }
    // The log's mark the hive holds; none when there is none.
    std::optional<registry::LogMark> StoredMark() {
        auto hive = registry::Hive::Open(dir.Path("registry.db"), registry::Hive::Mode::Read);
        return hive ? registry::History(*hive).ReadMark() : std::nullopt;
    }
    std::vector<HistoryDay> Days() {
        auto hive = registry::Hive::Open(dir.Path("registry.db"), registry::Hive::Mode::Read);
        return hive ? registry::History(*hive).Days("", "") : std::vector<HistoryDay>{};
    }

    testing::TempDir dir;
    testing::ScopedEnv hive{"LEDGERIX_REGISTRY", dir.Path("registry.db")};
    std::string log = dir.Path("kam.log");
    fakes::FakePlatform platform;
    ServiceState state;

  private:
    // The settings as the settings window leaves them, before the first start.
    bool stored_ = [this] {
        auto key = store::StoreKey::CreateAndOpen(store::AtHive(registry::HivePath()));
        return key && key->WriteText(store::kLogPath, std::u16string(log.begin(), log.end())) &&
               key->WriteInt32(store::kRubDay, 50);
    }();
};

struct Step {
    const char* what;
    CalendarTime now;  // local time, three hours ahead of UTC
    std::vector<std::string> balances;
    HistoryRow row;  // seq and time filled in by the test
};

// A table of readings: what each records, and the days they add up to. The counter is the
// sum of its day's rows, across midnight and with a clock set back into a day already counted.
TEST_F(HistoryRecord, EachReadingIsOneRowInTheOrderTaken) {
    const Step steps[] = {
        {"the first reading: all of it a top-up from nothing",
         {2026, 3, 10, 12, 0, 0, 0},
         {"100"},
         {0, 0, "2026-03-10", 100.0, 100.0, 0.0, 100.0, "25.12.2026"}},
        {"falls and a rise in one reading",
         {2026, 3, 10, 18, 0, 0, 0},
         {"90", "95", "80"},
         {0, 0, "2026-03-10", 80.0, -20.0, 25.0, 5.0, "25.12.2026"}},
        {"the last moment of the day",
         {2026, 3, 10, 23, 59, 59, 900},
         {"70"},
         {0, 0, "2026-03-10", 70.0, -10.0, 10.0, 0.0, "25.12.2026"}},
        {"just past midnight: a new day",
         {2026, 3, 11, 0, 0, 0, 100},
         {"65"},
         {0, 0, "2026-03-11", 65.0, -5.0, 5.0, 0.0, "25.12.2026"}},
        {"the clock set back to yesterday: still counted for today",
         {2026, 3, 10, 22, 0, 0, 0},
         {"60"},
         {0, 0, "2026-03-11", 60.0, -5.0, 5.0, 0.0, "25.12.2026"}},
        {"the same balance again, with a new payment date",
         {2026, 3, 11, 9, 0, 0, 0},
         {"60"},
         {0, 0, "2026-03-11", 60.0, 0.0, 0.0, 0.0, "25.01.2027"}},
    };
    std::vector<HistoryRow> expected;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        platform.clock.Set(step.now);
        const bool dated = step.row.paymentDate != "25.12.2026";
        AppendFile(log, Lines(step.balances, dated ? step.row.paymentDate : "25.12.2026"));
        Poll(state);
        EXPECT_EQ(ReadFile(log), "");
        HistoryRow row = step.row;
        row.seq = static_cast<std::int64_t>(expected.size()) + 1;
        row.timeMs = platform.clock.UtcMs();
        expected.push_back(row);
        EXPECT_EQ(Rows(), expected);
    }
    // The clock went back: the rows keep the order the readings were taken in.
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 6U);
    EXPECT_LT(rows[4].timeMs, rows[3].timeMs);

    const std::vector<HistoryDay> days = Days();
    ASSERT_EQ(days.size(), 2U);
    EXPECT_EQ(days[0], (HistoryDay{"2026-03-10", 35.0, 105.0, 70.0, 70.0, 100.0, 3}));
    EXPECT_EQ(days[1], (HistoryDay{"2026-03-11", 10.0, 0.0, 60.0, 60.0, 65.0, 3}));
    // The day being counted adds up to the counter.
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), days[1].debits);
    EXPECT_EQ(state.counter.spentOnCountingDay, days[1].debits);
}

// A start goes on from the last balance recorded, so that the first reading shows only what
// changed while the service was down; a hive without history starts from 0.
TEST_F(HistoryRecord, AStartGoesOnFromTheLastBalanceRecorded) {
    EXPECT_EQ(state.balance.current, 0.0);  // no history yet
    platform.clock.Set(CalendarTime{2026, 3, 10, 12, 0, 0, 0});
    WriteFile(log, Lines({"250.50"}, "01.04.2026"));
    ASSERT_TRUE(Poll(state));

    ServiceState restarted;
    Start(restarted);
    EXPECT_EQ(restarted.balance.current, 250.5);
    EXPECT_EQ(restarted.balance.shown, 250.5);
    EXPECT_EQ(restarted.balance.paymentDateText, "01.04.2026");

    // Spent 20.50 while the service was down: one debit, not a top-up of the whole balance.
    platform.clock.Set(CalendarTime{2026, 3, 10, 14, 0, 0, 0});
    WriteFile(log, Lines({"230"}, "01.04.2026"));
    ASSERT_TRUE(Poll(restarted));
    const NotificationModel shown = TakeNotification(restarted, LocalNow(platform.clock));
    EXPECT_EQ(shown.changeCaption, "Списано: 20.5 руб");
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), 20.5);
}

// The fault between storing a reading and removing its lines: the reading is stored, then
// the process dies before the log lets go of them. The next start skips those lines while
// the log still begins with them, and counts only what came after.
TEST_F(HistoryRecord, LinesStoredButNotRemovedAreNotCountedAgain) {
    platform.clock.Set(CalendarTime{2026, 3, 10, 12, 0, 0, 0});
    WriteFile(log, Lines({"100"}));
    ASSERT_TRUE(Poll(state));
    WriteFile(log, Lines({"90", "80"}));

    // Stored, and then the crash: the keeper's work is done, the removal never happens.
    BalanceState reading = state.balance;
    const LogReading cut =
        ReadBalanceLog({log}, reading, platform.clock.MonotonicMs(), state.separators,
                       *state.services.locale, [&](const LogReading& read) {
                           EXPECT_TRUE(CountReading(state, read, platform.clock.Read()));
                           return false;
                       });
    ASSERT_EQ(cut.outcome, LogReadOutcome::NotKept);
    ASSERT_EQ(StoredDouble(store::kLastCountMinus), 20.0);
    ASSERT_EQ(ReadFile(log), Lines({"90", "80"}));

    const struct {
        const char* what;
        std::string appended;  // after the crash, before the next look
        double counter;        // after that look
        double balance;
        std::size_t rows;
    } cases[] = {
        {"nothing new: the old lines are skipped and stay", "", 20.0, 80.0, 2},
        {"a new line: counted alone, and the old ones go with it", Lines({"75"}), 25.0, 75.0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceState restarted;
        Start(restarted);
        EXPECT_EQ(restarted.balance.current, 80.0);
        AppendFile(log, c.appended);
        Poll(restarted);
        EXPECT_EQ(StoredDouble(store::kLastCountMinus), c.counter);
        EXPECT_EQ(restarted.balance.current, c.balance);
        EXPECT_EQ(Rows().size(), c.rows);
    }
    EXPECT_EQ(ReadFile(log), "");
}

// A log whose head is no longer what the stored reading took (the dialer started a new file,
// or the removal did happen) is read from its start: the mark never hides a new line.
TEST_F(HistoryRecord, ALogThatNoLongerBeginsWithTheStoredBytesIsReadWhole) {
    platform.clock.Set(CalendarTime{2026, 3, 10, 12, 0, 0, 0});
    WriteFile(log, Lines({"100", "90"}));
    ASSERT_TRUE(Poll(state));
    ASSERT_EQ(ReadFile(log), "");

    // A new file, longer than what was taken, starting otherwise.
    WriteFile(log, "12:30:00 s43 85 25.12.2026\n" + Lines({"80"}));
    ServiceState restarted;
    Start(restarted);
    ASSERT_TRUE(Poll(restarted));
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), 20.0);
    EXPECT_EQ(restarted.balance.current, 80.0);
}

// Once the bytes a reading took are cut, its mark goes from the hive too: a dialer whose lines
// carry no time writes the same bytes again, and a start must count them, not skip them as
// bytes already taken.
TEST_F(HistoryRecord, AfterTheCutAStartCountsLinesThatRepeatTheLastOnesRead) {
    platform.clock.Set(CalendarTime{2026, 3, 10, 12, 0, 0, 0});
    const auto timeless = [](const std::vector<std::string>& balances) {
        std::string text;
        for (const auto& balance : balances) text += "- - " + balance + " 01.01.2027\n";
        return text;
    };
    WriteFile(log, timeless({"100", "90"}));
    ASSERT_TRUE(Poll(state));
    ASSERT_EQ(ReadFile(log), "");
    ASSERT_EQ(StoredDouble(store::kLastCountMinus), 10.0);
    const auto cleared = StoredMark();
    EXPECT_TRUE(!cleared || cleared->offset == 0) << "the mark still names the bytes cut";

    const struct {
        const char* what;
        std::vector<std::string> written;  // while the service was down
        double counter;                    // after the first look of the start
        double balance;
    } cases[] = {
        {"the very lines read last", {"100", "90"}, 20.0, 90.0},
        {"the lines read last, and one more", {"100", "90", "85"}, 35.0, 85.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(log, timeless(c.written));
        ServiceState restarted;
        Start(restarted);
        EXPECT_EQ(restarted.balance.readTo, std::nullopt);
        EXPECT_TRUE(Poll(restarted));
        EXPECT_EQ(StoredDouble(store::kLastCountMinus), c.counter);
        EXPECT_EQ(restarted.balance.current, c.balance);
        EXPECT_EQ(ReadFile(log), "");
        const auto mark = StoredMark();
        EXPECT_TRUE(!mark || mark->offset == 0);
    }
}

// A log the service may only read is never emptied: a start goes on from where the last
// reading recorded took it, and counts none of its old lines again.
TEST_F(HistoryRecord, ALogThatMayOnlyBeReadIsReadOnAfterAStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to read as another user";
    constexpr uid_t kNobody = 65534;
    // The reader's user owns the hive and its folder; the log stays root's, 0444.
    ASSERT_EQ(::chown(dir.Root().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(dir.Path("registry.db").c_str(), kNobody, kNobody), 0);
    const auto asNobody = [&](const auto& work) {
        ASSERT_EQ(::seteuid(kNobody), 0);
        work();
        ASSERT_EQ(::seteuid(0), 0);
    };
    const auto write = [&](const std::string& text) {
        ::chmod(log.c_str(), 0644);
        AppendFile(log, text);
        ::chmod(log.c_str(), 0444);
    };
    platform.clock.Set(CalendarTime{2026, 3, 10, 12, 0, 0, 0});
    write(Lines({"100", "90"}));
    asNobody([&] { EXPECT_TRUE(Poll(state)); });
    ASSERT_EQ(ReadFile(log), Lines({"100", "90"}));  // not emptied
    ASSERT_EQ(StoredDouble(store::kLastCountMinus), 10.0);

    ServiceState restarted;
    asNobody([&] {
        Start(restarted);
        EXPECT_FALSE(Poll(restarted));
    });
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), 10.0);
    write(Lines({"85"}));
    asNobody([&] { EXPECT_TRUE(Poll(restarted)); });
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), 15.0);
    EXPECT_EQ(Rows().size(), 2U);
}

// A history this version may not write (a newer one, a damaged one) never stops the counter:
// the reading is counted, and the service says why once.
TEST_F(HistoryRecord, AHistoryItMayNotWriteLeavesTheCounterGoing) {
    const struct {
        const char* what;
        const char* sql;
        const char* reason;
    } cases[] = {
        {"newer", "UPDATE history_format SET version = 2",
         "it was written by a newer version of Ledgerix"},
        {"damaged", "DROP TABLE history_mark", "its tables are not whole"},
    };
    platform.clock.Set(CalendarTime{2026, 3, 10, 12, 0, 0, 0});
    WriteFile(log, Lines({"100"}));
    ASSERT_TRUE(Poll(state));
    double counted = 0.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(RunSql(dir.Path("registry.db"), c.sql), SQLITE_OK);
        ServiceState fresh;
        Start(fresh);
        EXPECT_EQ(fresh.balance.current, 0.0);  // nothing to go on from
        EXPECT_NE(TakeHistoryNotice(fresh), std::nullopt);
        WriteFile(log, Lines({"100", "90"}));
        ASSERT_TRUE(Poll(fresh));
        EXPECT_EQ(ReadFile(log), "");
        counted += 10.0;
        EXPECT_EQ(StoredDouble(store::kLastCountMinus), counted);
        // Said once when it first failed to read at the start, and not again.
        EXPECT_FALSE(TakeHistoryNotice(fresh));
        Start(fresh);
        const auto notice = TakeHistoryNotice(fresh);
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->find(c.reason), std::string::npos) << *notice;
        // Once the tables are gone, a new history is made by the next reading.
        ASSERT_EQ(RunSql(dir.Path("registry.db"),
                         "DROP TABLE IF EXISTS history_format;"
                         "DROP TABLE IF EXISTS history;"
                         "DROP TABLE IF EXISTS history_mark"),
                  SQLITE_OK);
        Start(fresh);
        WriteFile(log, Lines({"100"}));
        ASSERT_TRUE(Poll(fresh));
        EXPECT_FALSE(TakeHistoryNotice(fresh));
        EXPECT_EQ(Rows().size(), 1U);
    }
}

}  // namespace
}  // namespace ledgerix
