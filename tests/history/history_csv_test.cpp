// The history's CSV: the exact bytes of the fixture, and amounts with '.' whatever the
// process's locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "history_fixture.h"
#include "store/history_csv.h"
#include "test_files.h"

namespace ledgerix::testing {
namespace {

// Sets the C library's whole locale for the life of the object, as the programs do at start.
class LocaleScope {
  public:
    explicit LocaleScope(const char* name) {
        // With a null name setlocale only reports the current locale. Its string may be
        // overwritten by the next call, so it is copied into old_ before the locale changes.
        if (const char* now = std::setlocale(LC_ALL, nullptr)) old_ = now;
        // A locale that is not installed gives null and leaves the current one in force, so
        // callers must look at ok() before relying on it.
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, old_.c_str()); }
    // A copy would restore the old locale a second time, at the end of its own life.
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
    bool ok() const { return ok_; }

  private:
    std::string old_ = "C";
    bool ok_ = false;
};

TEST(HistoryCsvTest, TheFixtureAsExactBytesInPiecesOfAnySize) {
    TempFolder temp;
    const std::string path = temp / "registry.db";
    ASSERT_TRUE(SeedHistory(path, FixtureReadings()));
    const auto hive = registry::Hive::Open(path, registry::Hive::Mode::Read);
    ASSERT_NE(hive, nullptr);
    registry::History history(*hive);

    // Header and rows are joined with nothing between them, so each must carry its own line end.
    std::string all = kCsvHeader;
    for (const auto& row : kFixtureCsvRows) all += row;
    std::string out;
    ASSERT_TRUE(WriteHistoryCsv(history, "", "", [&](std::string_view piece) {
        out.append(piece);
        return true;
    }));
    EXPECT_EQ(out, all);

    out.clear();
    // Both bounds belong to the range: the same day twice gives that day's three rows, under the
    // header again.
    ASSERT_TRUE(WriteHistoryCsv(history, "2026-12-02", "2026-12-02", [&](std::string_view piece) {
        out.append(piece);
        return true;
    }));
    EXPECT_EQ(out, kCsvHeader + kFixtureCsvRows[3] + kFixtureCsvRows[4] + kFixtureCsvRows[5]);

    // A writer that fails is told once and the whole reports the failure.
    int calls = 0;
    // Returning false for the first piece must stop the export at once, so the count stays at 1.
    EXPECT_FALSE(WriteHistoryCsv(history, "", "", [&](std::string_view) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
}

TEST(HistoryCsvTest, AmountsHaveAPointAndTwoToSixDecimalsInAnyLocale) {
    struct Case {
        double amount;
        const char* text;
    };
    // At least two decimals are written and at most six, with spare zeros dropped: 1234.5 is
    // padded to 1234.50, while 10.049999999999997 rounds to 10.050000 and ends as 10.05. What
    // rounds to zero loses its minus sign. The last product overflows to infinity, which is
    // written as 0.00.
    const Case cases[] = {
        {1234.5, "1234.50"},
        {0.0, "0.00"},
        {-0.0, "0.00"},
        {-20.0, "-20.00"},
        {10.049999999999997, "10.05"},
        {0.001, "0.001"},
        {-0.0000001, "0.00"},
        {12345678.125, "12345678.125"},
        {1e300 * 1e10, "0.00"},
    };
    for (const char* locale : {"C", "ru_RU.UTF-8", "de_DE.UTF-8"}) {
        // Made inside the loop so that each locale is undone before the next is set.
        LocaleScope scope(locale);
        if (!scope.ok()) {
            // Only a missing Russian locale fails the test; the German one is skipped, since the
            // checks would otherwise run under the wrong locale.
            if (std::string(locale) == "ru_RU.UTF-8") {
                ADD_FAILURE() << "ru_RU.UTF-8 is missing: run scripts/install-deps test";
            }
            continue;
        }
        for (const auto& c : cases) {
            EXPECT_EQ(HistoryAmount(c.amount), c.text) << locale << ": " << c.amount;
        }
    }
}

}  // namespace
}  // namespace ledgerix::testing
