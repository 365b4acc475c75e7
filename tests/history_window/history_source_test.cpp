// The history window's looks at a real hive file: what each kind of file is taken for, and
// that a page SQLite cannot read leaves the facts without days rather than cut short.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hive_lock_holder.h"
#include "raw_sqlite.h"
#include "registry/history.h"
#include "registry/hive.h"
#include "store/history_source.h"
#include "test_files.h"

namespace ledgerix {
namespace {

using registry::HistoryRow;
using testing::TempFolder;

// Builds small hive files on disk, each in one known state, and checks what LookAtHistory takes
// them for and what ReadHistoryFacts then fills in. The look comes first and is handed on to the
// read, so the two are checked in turn on the same object. A separate test holds the hive's lock
// during the look and repeats the look once the lock is gone. The days are counted from a fixed
// today, not from the machine's clock.
const std::int64_t kToday = DaysFromEpoch(2026, 3, 20);

// Writes one identical debit of 10 per given day, inside one transaction. After the first failed
// step the remaining appends are skipped and Commit is not reached, so true means the whole list
// was stored.
bool Seed(const std::string& path, const std::vector<std::int64_t>& days) {
    auto hive = registry::Hive::Open(path, registry::Hive::Mode::Write);
    if (!hive || !hive->Begin()) return false;
    registry::History history(*hive);
    bool ok = history.Prepare();
    for (const std::int64_t day : days) {
        HistoryRow row;
        row.day = DayKey(day);
        row.balance = 100;
        row.change = -10;
        row.debits = 10;
        ok = ok && history.Append(row);
    }
    return ok && hive->Commit();
}

// Creating a key is enough to make a real hive file. History::Prepare is not called here, which is
// what sets this case apart from the seeded ones.
bool MakeHiveWithoutHistory(const std::string& path) {
    auto hive = registry::Hive::Open(path, registry::Hive::Mode::Write);
    return hive && hive->CreateKey("software");
}

TEST(HistorySourceTest, EachKindOfFileIsTakenForWhatItIs) {
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
        HistorySource source;  // what the look says, and still says once the period is read
        bool days;             // whether the period's days were read
    } const cases[] = {
        {"no file", [](const std::string&) { return true; }, HistorySource::NoHive, false},
        {"a hive without history", MakeHiveWithoutHistory, HistorySource::Missing, false},
        {"our history",
         [](const std::string& p) {
             return Seed(p, {kToday - 40, kToday - 2});
         },
         HistorySource::Ours, true},
        {"a newer history",
         [](const std::string& p) {
             return Seed(p, {kToday}) &&
                    testing::RawExec(p, "UPDATE history_format SET version = 7");
         },
         HistorySource::Newer, false},
        {"a history without its mark",
         [](const std::string& p) {
             return Seed(p, {kToday}) && testing::RawExec(p, "DROP TABLE history_mark");
         },
         HistorySource::Damaged, false},
        {"a corrupt page of the index over the days",
         [](const std::string& p) {
             // Two days are seeded, so a read cut short would show itself: either periodDays would
             // not be empty or periodFirst would be kToday - 2 instead of kToday.
             return Seed(p, {kToday - 2, kToday}) && testing::CorruptRootPage(p, "history_by_day");
         },
         HistorySource::Damaged, false},
        {"a file that is no hive",
         [](const std::string& p) { return static_cast<bool>(std::ofstream(p) << "not a hive"); },
         HistorySource::Unusable, false},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so no hive is left over from the case before.
        TempFolder temp;
        const std::string path = temp / "registry.db";
        ASSERT_TRUE(c.make(path)) << c.name;
        HistoryLook look = LookAtHistory(path, 50);
        EXPECT_EQ(look.source, c.source) << c.name;
        if (c.source == HistorySource::Ours) {
            EXPECT_TRUE(look.revision.has_value()) << c.name;
        }

        HistoryFacts facts;
        facts.today = kToday;
        // True is expected for the unreadable files too. The failure is told by look.source and by
        // facts left without days, not by the return value.
        EXPECT_TRUE(ReadHistoryFacts(look, HistoryPeriod::All, facts)) << c.name;
        EXPECT_EQ(look.source, c.source) << c.name;
        EXPECT_EQ(!facts.periodDays.empty(), c.days) << c.name;
        // The last reading goes with the days: present when they were read, absent otherwise.
        EXPECT_EQ(facts.last.has_value(), c.days) << c.name;
        // "Всё" begins at the first recorded day only where the history was read whole.
        EXPECT_EQ(facts.periodFirst, c.days ? kToday - 40 : kToday) << c.name;
    }
}

TEST(HistorySourceTest, AHeldHiveIsBusyAndNotWaitedFor) {
    TempFolder temp;
    const std::string path = temp / "registry.db";
    ASSERT_TRUE(Seed(path, {kToday}));
    // The lock must be held before the look and released before the second one. The same file then
    // reads as Ours, so Busy came from the lock and not from the contents.
    testing::LockHolder holder(path);
    ASSERT_TRUE(holder.held());
    const HistoryLook look = LookAtHistory(path, 50);
    EXPECT_EQ(look.source, HistorySource::Busy);
    EXPECT_EQ(look.revision, std::nullopt);
    holder.Release();
    EXPECT_EQ(LookAtHistory(path, 50).source, HistorySource::Ours);
}

}  // namespace
}  // namespace ledgerix
