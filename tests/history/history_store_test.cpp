// The history's tables in a real hive file: the sums per day, the plot's points, the rows in
// order, forgetting, and what a history from another version or a damaged one gives.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "history_fixture.h"
#include "raw_sqlite.h"
#include "registry/history.h"
#include "registry/hive.h"
#include "test_files.h"

namespace ledgerix::testing {
namespace {

using registry::History;
using registry::HistoryDay;
using registry::HistoryFormat;
using registry::HistoryPoint;
using registry::HistoryRow;
using registry::Hive;

class HistoryStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SeedHistory(path, FixtureReadings()));
        hive = Hive::Open(path, Hive::Mode::Write);
        ASSERT_NE(hive, nullptr);
    }

    // The fixture's rows with the numbers they were given, 1 onwards.
    static std::vector<HistoryRow> Numbered(std::vector<HistoryRow> rows, std::int64_t first = 1) {
        for (auto& row : rows) row.seq = first++;
        return rows;
    }

    std::vector<HistoryRow> Rows(std::string_view from, std::string_view to) {
        std::vector<HistoryRow> rows;
        EXPECT_TRUE(History(*hive).ForEach(from, to, [&](const HistoryRow& row) {
            rows.push_back(row);
            return true;
        }));
        return rows;
    }

    TempFolder temp;
    std::string path = temp / "registry.db";
    std::unique_ptr<Hive> hive;
};

const HistoryDay kFirst{"2026-12-01", 29.5, 500.0, 470.5, 470.5, 500.0, 3};
// Its closing balance is the last reading taken (450.25), not the latest by the clock.
const HistoryDay kSecond{"2026-12-02", 20.25, 0.0, 450.25, 450.25, 460.5, 3};
const HistoryDay kFourth{"2026-12-04", 10.25, 1000.0, 1440.0, 1440.0, 1450.25, 2};

TEST_F(HistoryStoreTest, DaysSumEachLocalDayAndCloseOnTheLastReadingTaken) {
    struct Case {
        std::string from, to;
        std::vector<HistoryDay> days;
    };
    const std::vector<Case> cases = {
        {"", "", {kFirst, kSecond, kFourth}},
        {"2026-12-02", "2026-12-02", {kSecond}},
        {"", "2026-12-01", {kFirst}},
        {"2026-12-03", "", {kFourth}},
        {"2026-12-02", "2026-12-04", {kSecond, kFourth}},
        {"2026-12-03", "2026-12-03", {}},
        {"2026-12-05", "", {}},
    };
    History history(*hive);
    for (const auto& c : cases) {
        EXPECT_EQ(history.Days(c.from, c.to), c.days) << c.from << " .. " << c.to;
    }
}

TEST_F(HistoryStoreTest, RowsComeInTheOrderTakenWhateverTheClockDid) {
    const auto all = Numbered(FixtureReadings());
    EXPECT_EQ(Rows("", ""), all);
    EXPECT_EQ(Rows("2026-12-02", "2026-12-02"),
              std::vector<HistoryRow>(all.begin() + 3, all.begin() + 6));
    EXPECT_EQ(Rows("2026-12-03", "2026-12-31"),
              std::vector<HistoryRow>(all.begin() + 6, all.end()));
    EXPECT_EQ(Rows("2027-01-01", ""), std::vector<HistoryRow>{});
    // The last reading is the one taken last.
    EXPECT_EQ(History(*hive).Last(), all.back());

    // A visitor that has seen enough stops the walk; that is no failure.
    std::vector<std::int64_t> seen;
    EXPECT_TRUE(History(*hive).ForEach("", "", [&](const HistoryRow& row) {
        seen.push_back(row.seq);
        return seen.size() < 2;
    }));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2}));
}

TEST_F(HistoryStoreTest, PointsAreEveryReadingByTimeOrTheLastOfEachStretch) {
    const auto rows = FixtureReadings();
    History history(*hive);
    // Room for all: every reading, in order of time (the reading of 08:30 before 09:00).
    std::vector<HistoryPoint> every;
    for (const std::size_t i : {0, 1, 2, 3, 5, 4, 6, 7}) {
        every.push_back({rows[i].timeMs, rows[i].balance, rows[i].topups});
    }
    EXPECT_EQ(history.Points("", "", 8), every);
    EXPECT_EQ(history.Points("", "", 100), every);
    // Three stretches of 70 h / 3 from the first reading: the first holds the readings of 1
    // and 2 December (the last one taken closes it, with the day's top-up), the second none,
    // the third those of 4 December.
    const std::vector<HistoryPoint> three = {{rows[5].timeMs, 450.25, 500.0},
                                             {rows[7].timeMs, 1440.0, 1000.0}};
    EXPECT_EQ(history.Points("", "", 3), three);
    // One stretch: the last reading taken, with every top-up.
    EXPECT_EQ(history.Points("", "", 1),
              (std::vector<HistoryPoint>{{rows[7].timeMs, 1440.0, 1500.0}}));
    // The days limit the points as they limit the rows.
    EXPECT_EQ(history.Points("2026-12-04", "", 100),
              (std::vector<HistoryPoint>{{rows[6].timeMs, 1450.25, 1000.0},
                                         {rows[7].timeMs, 1440.0, 0.0}}));
    EXPECT_EQ(history.Points("2026-12-03", "2026-12-03", 100), std::vector<HistoryPoint>{});
    EXPECT_EQ(history.Points("", "", 0), std::vector<HistoryPoint>{});
}

TEST_F(HistoryStoreTest, ForgetDeletesTheDaysBeforeAndNumbersGoOn) {
    History history(*hive);
    const auto before = history.Revision();
    ASSERT_TRUE(before);

    ASSERT_TRUE(hive->Begin());
    EXPECT_EQ(history.Forget("2026-12-02"), 3);
    ASSERT_TRUE(hive->Commit());
    EXPECT_EQ(history.Days("", ""), (std::vector<HistoryDay>{kSecond, kFourth}));
    const auto all = Numbered(FixtureReadings());
    EXPECT_EQ(Rows("", ""), std::vector<HistoryRow>(all.begin() + 3, all.end()));
    const auto afterForget = history.Revision();
    EXPECT_NE(afterForget, before);

    // Nothing more before that day; a day that is not there deletes up to it.
    EXPECT_EQ(history.Forget("2026-12-02"), 0);
    EXPECT_EQ(history.Forget("2026-12-03"), 3);
    EXPECT_EQ(history.Days("", ""), (std::vector<HistoryDay>{kFourth}));

    // Everything goes; the next reading still gets a number never given before.
    EXPECT_EQ(history.Forget("9999-12-31"), 2);
    EXPECT_EQ(history.Last(), std::nullopt);
    ASSERT_TRUE(hive->Begin());
    ASSERT_TRUE(history.Append(FixtureReadings().front()));
    ASSERT_TRUE(hive->Commit());
    ASSERT_TRUE(history.Last());
    EXPECT_EQ(history.Last()->seq, 9);
    EXPECT_NE(history.Revision(), afterForget);
}

// What becomes of a history that is not this version's: its format says so, nothing is read
// from it, Prepare leaves it as it is, and forgetting deletes nothing.
TEST(HistoryFormatTest, AHistoryOfAnotherVersionOrDamagedIsNeitherReadNorWritten) {
    struct Case {
        std::string name;
        std::string sql;  // run on a hive whose history is the fixture's
        HistoryFormat format;
    };
    const std::vector<Case> cases = {
        {"as written", "", HistoryFormat::Ours},
        {"a newer version", "UPDATE history_format SET version = 2", HistoryFormat::Newer},
        {"an unknown older version", "UPDATE history_format SET version = 0",
         HistoryFormat::Damaged},
        {"a version that is text", "UPDATE history_format SET version = 'one'",
         HistoryFormat::Damaged},
        {"no version row", "DELETE FROM history_format", HistoryFormat::Damaged},
        {"no format table", "DROP TABLE history_format", HistoryFormat::Damaged},
        {"a column missing",
         "CREATE TABLE h2 AS SELECT seq, time_ms, day, balance, change, debits, topups"
         " FROM history; DROP TABLE history; ALTER TABLE h2 RENAME TO history",
         HistoryFormat::Damaged},
        {"no mark table", "DROP TABLE history_mark", HistoryFormat::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const std::string path = temp / "registry.db";
        ASSERT_TRUE(SeedHistory(path, FixtureReadings()));
        ASSERT_TRUE(c.sql.empty() || RawExec(path, c.sql));
        const auto hive = Hive::Open(path, Hive::Mode::Write);
        ASSERT_NE(hive, nullptr);
        History history(*hive);
        std::string reason;
        EXPECT_EQ(history.Format(&reason), c.format);
        if (c.format == HistoryFormat::Ours) continue;
        EXPECT_FALSE(reason.empty());
        EXPECT_FALSE(history.Prepare());
        EXPECT_EQ(history.Days("", ""), std::vector<HistoryDay>{});
        EXPECT_EQ(history.Points("", "", 10), std::vector<HistoryPoint>{});
        EXPECT_EQ(history.Last(), std::nullopt);
        EXPECT_EQ(history.Revision(), std::nullopt);
        EXPECT_FALSE(history.ForEach("", "", [](const HistoryRow&) { return true; }));
        EXPECT_EQ(history.Forget("9999-12-31"), std::nullopt);
        if (c.format == HistoryFormat::Newer) {
            EXPECT_EQ(RawInt(path, "SELECT count(*) FROM history"), 8);
        }
    }
}

// A page SQLite cannot read gives no answer, never a short one, and the hive says why: the
// caller tells a damaged file from an empty period.
TEST(HistoryFormatTest, ACorruptPageGivesNoAnswerAndTheHiveSaysWhy) {
    struct Case {
        const char* what;
        const char* page;  // whose root page is overwritten
        std::function<bool(History&)> answersNothing;
    };
    const Case cases[] = {
        {"the days", "history_by_day", [](History& h) { return h.Days("", "").empty(); }},
        {"the days of a period", "history_by_day",
         [](History& h) { return h.Days("2026-12-02", "2026-12-04").empty(); }},
        {"the points", "history_by_day", [](History& h) { return h.Points("", "", 3).empty(); }},
        {"the first day", "history_by_day", [](History& h) { return !h.FirstDay(); }},
        {"the revision", "history_by_day", [](History& h) { return !h.Revision(); }},
        {"the rows of a period", "history_by_day",
         [](History& h) {
             return !h.ForEach("2026-12-02", "", [](const HistoryRow&) { return true; });
         }},
        {"the rows", "history",
         [](History& h) { return !h.ForEach("", "", [](const HistoryRow&) { return true; }); }},
        {"the last reading", "history", [](History& h) { return !h.Last(); }},
        {"the mark", "history_mark", [](History& h) { return !h.ReadMark(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::string path = temp / "registry.db";
        ASSERT_TRUE(SeedHistory(path, FixtureReadings()));
        {
            const auto hive = Hive::Open(path, Hive::Mode::Write);
            ASSERT_NE(hive, nullptr);
            ASSERT_TRUE(hive->Begin());
            ASSERT_TRUE(History(*hive).WriteMark({12, 34}));
            ASSERT_TRUE(hive->Commit());
        }
        ASSERT_TRUE(CorruptRootPage(path, c.page));
        const auto hive = Hive::Open(path, Hive::Mode::Read);
        ASSERT_NE(hive, nullptr);
        History history(*hive);
        EXPECT_EQ(hive->ReadError(), "");
        EXPECT_TRUE(c.answersNothing(history));
        EXPECT_EQ(hive->ReadError(), "database disk image is malformed");
        // From then on the history is known to be damaged.
        EXPECT_EQ(history.Format(), HistoryFormat::Damaged);
    }
}

// The log's mark is checked before use: a place before the log's start or absurdly far on,
// or values of the wrong kind, are no mark, and the reason says which.
TEST(HistoryFormatTest, AMarkOutOfRangeIsNoMark) {
    const struct {
        const char* sql;
        std::optional<registry::LogMark> mark;
        const char* damage;
    } cases[] = {
        {"UPDATE history_mark SET read_to = 0, read_hash = -1",
         registry::LogMark{0, ~std::uint64_t{0}}, ""},
        {"UPDATE history_mark SET read_to = 1125899906842624",
         registry::LogMark{registry::kMaxLogMark, 34}, ""},
        {"UPDATE history_mark SET read_to = 1125899906842625", std::nullopt,
         "read_to = 1125899906842625 is no place in a log"},
        {"UPDATE history_mark SET read_to = -1", std::nullopt, "read_to = -1 is no place in a log"},
        {"UPDATE history_mark SET read_to = '12'", registry::LogMark{12, 34}, ""},
        {"UPDATE history_mark SET read_to = 'twelve'", std::nullopt,
         "read_to is not a whole number"},
        {"UPDATE history_mark SET read_hash = 3.5", std::nullopt, "read_hash is not a 64-bit hash"},
        {"UPDATE history_mark SET read_hash = x'00000000000000000000'", std::nullopt,
         "read_hash is not a 64-bit hash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        TempFolder temp;
        const std::string path = temp / "registry.db";
        ASSERT_TRUE(SeedHistory(path, FixtureReadings()));
        {
            const auto hive = Hive::Open(path, Hive::Mode::Write);
            ASSERT_NE(hive, nullptr);
            ASSERT_TRUE(hive->Begin());
            ASSERT_TRUE(History(*hive).WriteMark({12, 34}));
            ASSERT_TRUE(hive->Commit());
        }
        ASSERT_TRUE(RawExec(path, c.sql));
        const auto hive = Hive::Open(path, Hive::Mode::Read);
        ASSERT_NE(hive, nullptr);
        std::string damage;
        EXPECT_EQ(History(*hive).ReadMark(&damage), c.mark);
        EXPECT_NE(damage.find(c.damage), std::string::npos) << damage;
        EXPECT_EQ(damage.empty(), std::string(c.damage).empty()) << damage;
    }
}

TEST(HistoryFormatTest, AHiveWithoutHistoryHasNoneUntilPrepared) {
    TempFolder temp;
    const auto hive = Hive::Open(temp / "registry.db", Hive::Mode::Write);
    ASSERT_NE(hive, nullptr);
    History history(*hive);
    EXPECT_EQ(history.Format(), HistoryFormat::Missing);
    EXPECT_EQ(history.Days("", ""), std::vector<HistoryDay>{});
    EXPECT_EQ(history.Last(), std::nullopt);
    ASSERT_TRUE(hive->Begin());
    ASSERT_TRUE(history.Prepare());
    ASSERT_TRUE(hive->Commit());
    EXPECT_EQ(history.Format(), HistoryFormat::Ours);
    EXPECT_EQ(history.Revision(), 0);
    EXPECT_TRUE(history.ForEach("", "", [](const HistoryRow&) { return true; }));
}

}  // namespace
}  // namespace ledgerix::testing
