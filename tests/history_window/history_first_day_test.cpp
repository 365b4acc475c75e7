// The history's first day, as the window's "Всё" and its forecast take it.

#include <gtest/gtest.h>

#include "hive_fixture.h"
#include "raw_sqlite.h"
#include "registry/history.h"

namespace ledgerix::testing {
namespace {

using registry::History;
using registry::HistoryRow;

class HistoryFirstDayTest : public HiveTest {};

TEST_F(HistoryFirstDayTest, TheEarliestDayWhateverTheOrderTaken) {
    History history(*hive);
    EXPECT_EQ(history.FirstDay(), std::nullopt);  // no history made yet
    ASSERT_TRUE(hive->Begin());
    ASSERT_TRUE(history.Prepare());
    ASSERT_TRUE(hive->Commit());
    EXPECT_EQ(history.FirstDay(), std::nullopt);  // made, but empty

    // The clock set back between the first and the second reading.
    ASSERT_TRUE(hive->Begin());
    for (const char* day : {"2026-03-10", "2026-03-05", "2026-03-12"}) {
        HistoryRow row;
        row.day = day;
        ASSERT_TRUE(history.Append(row));
    }
    ASSERT_TRUE(hive->Commit());
    EXPECT_EQ(history.FirstDay(), "2026-03-05");

    ASSERT_TRUE(RawExec(path, "UPDATE history_format SET version = 2"));
    EXPECT_EQ(history.FirstDay(), std::nullopt);  // a newer history is not read
}

}  // namespace
}  // namespace ledgerix::testing
