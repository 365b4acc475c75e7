// The history window's rules: the periods, the days over budget, the summary line with its
// forecast, and where the plot puts a day and an amount.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/history_plot.h"
#include "core/history_view.h"
#include "platform/fakes/fake_platform.h"

namespace ledgerix {
namespace {

// Today in these tests: Friday 20 March 2026, noon.
const std::int64_t kToday = DaysFromEpoch(2026, 3, 20);
// The whole part is the day and the fraction the time of day, so noon is .5. Today's own midnight
// has therefore already passed, which the payment cases rely on.
const DaysSince1899 kNow = static_cast<double>(kToday) + 0.5;

// Builds a day by its offset from today. The one `end` fills all three balance fields, so the
// day's lowest and highest balance equal its last unless a test sets them apart.
HistoryDay Day(std::int64_t offset, double debits, double topups = 0.0, double end = 0.0) {
    return {DayKey(kToday + offset), debits, topups, end, end, end, 1};
}

TEST(HistoryDaysTest, DayKeysReadBackAndOnlyDatesRead) {
    EXPECT_EQ(DayKey(kToday), "2026-03-20");
    EXPECT_EQ(DayKey(DaysFromEpoch(1, 1, 1)), "0001-01-01");
    EXPECT_EQ(DayNumber("2026-03-20"), kToday);
    EXPECT_EQ(DayNumber("2024-02-29"), DaysFromEpoch(2024, 2, 29));
    // Reading is strict: fields are zero-padded, parted by dashes and nothing may surround them.
    // An impossible date such as 30 February is refused, not carried over into March.
    for (const char* bad :
         {"", "2026-3-20", "2026-02-30", "2026/03/20", "2026-03-2x", "9999-99-99", " 2026-03-20"}) {
        EXPECT_EQ(DayNumber(bad), std::nullopt) << bad;
    }
}

TEST(HistoryDaysTest, AMomentsDayKeyIsTheDayItDecodesTo) {
    struct Case {
        DaysSince1899 moment;
        const char* key;
    } const cases[] = {
        {DaysSince1899Of({2026, 3, 20, 0, 0, 0, 0}), "2026-03-20"},
        {DaysSince1899Of({2026, 3, 20, 23, 59, 59, 999}), "2026-03-20"},
        // Within half a millisecond of midnight it is the next day, as the clock shows it.
        {static_cast<double>(kToday) + 1.0 - 1e-9, "2026-03-21"},
        {-1.25, "1899-12-29"},  // before the epoch the fraction is still the time of day
        {DaysSince1899Of({1, 1, 1, 12, 0, 0, 0}), "0001-01-01"},
    };
    for (const Case& c : cases) EXPECT_EQ(DayKeyOf(c.moment), c.key) << c.moment;
    // Days past the last four-digit year are held at it, so a key keeps its ten characters.
    EXPECT_EQ(DayKey(DaysFromEpoch(9999, 12, 31) + 5), "9999-12-31");
}

// The range starts at the day asked for and its count includes both ends: 29 days back to today is
// 30, and a reading two days ahead makes it 32. A last day that does not read as a date cannot
// move the end, which stays at today.
TEST(HistoryDaysTest, TheDaysShownRunToTodayOrToALaterDayWithReadings) {
    struct Case {
        const char* name;
        std::vector<HistoryDay> days;
        ShownDays expected;
    } const cases[] = {
        {"no readings", {}, {kToday - 29, 30}},
        {"readings up to yesterday", {Day(-20, 5), Day(-1, 5)}, {kToday - 29, 30}},
        {"a day ahead of today (a clock set back since)",
         {Day(-3, 5), Day(2, 5)},
         {kToday - 29, 32}},
        {"a last day that is no date",
         {Day(-3, 5), {"2026-02-30", 5, 0, 0, 0, 0, 1}},
         {kToday - 29, 30}},
    };
    for (const Case& c : cases) {
        const ShownDays got = ShownDayRange(kToday - 29, kToday, c.days);
        EXPECT_EQ(got.first, c.expected.first) << c.name;
        EXPECT_EQ(got.count, c.expected.count) << c.name;
    }
}

// A null line means there is nothing to tell the user, as with a readable history or one not yet
// looked at. A storage file that does not exist and one without a history read the same to the
// user, so they share a line.
TEST(HistoryDaysTest, EachHistoryTheWindowCannotShowHasItsLine) {
    const std::pair<HistorySource, const char*> cases[] = {
        {HistorySource::Unknown, nullptr},
        {HistorySource::Ours, nullptr},
        {HistorySource::NoHive, "Истории пока нет: служба ещё не записала ни одного показания."},
        {HistorySource::Missing, "Истории пока нет: служба ещё не записала ни одного показания."},
        {HistorySource::Busy,
         "История занята другой программой; окно покажет её, как только она освободится."},
        {HistorySource::Unusable, "История не читается: файл хранилища недоступен или повреждён."},
        {HistorySource::Newer,
         "История записана более новой версией Ledgerix: эта версия её не показывает."},
        {HistorySource::Damaged, "История повреждена: показать её нельзя."},
    };
    for (const auto& [source, line] : cases) {
        const char* got = HistoryStatusText(source);
        if (line == nullptr) {
            EXPECT_EQ(got, nullptr) << static_cast<int>(source);
        } else {
            ASSERT_NE(got, nullptr) << static_cast<int>(source);
            EXPECT_STREQ(got, line);
        }
    }
    // Among the sources checked here, a busy history gets its own refusal, since it may be
    // readable later; the other four share one.
    EXPECT_STREQ(CsvRefusalText(HistorySource::Busy), "история занята другой программой.");
    for (const HistorySource source : {HistorySource::NoHive, HistorySource::Newer,
                                       HistorySource::Damaged, HistorySource::Unusable}) {
        EXPECT_STREQ(CsvRefusalText(source), "историю нельзя прочитать.");
    }
}

// Today counts as one of the period's days, so a week begins 6 days back, not 7. The fixed periods
// ignore an earlier first record, while All follows it but never begins after today, so the range
// cannot turn out empty.
TEST(HistoryDaysTest, APeriodEndsTodayAndAllBeginsAtTheFirstRecordedDay) {
    struct Case {
        HistoryPeriod period;
        std::optional<std::int64_t> first;
        std::int64_t expected;
    } const cases[] = {
        {HistoryPeriod::Week, std::nullopt, kToday - 6},
        {HistoryPeriod::Month, kToday - 400, kToday - 29},
        {HistoryPeriod::Quarter, std::nullopt, kToday - 89},
        {HistoryPeriod::Year, std::nullopt, kToday - 364},
        {HistoryPeriod::All, kToday - 400, kToday - 400},
        {HistoryPeriod::All, std::nullopt, kToday},
        {HistoryPeriod::All, kToday + 3, kToday},  // readings dated ahead: today still shows
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PeriodFirstDay(c.period, kToday, c.first), c.expected)
            << PeriodDays(c.period) << " days";
    }
    EXPECT_EQ(kDefaultHistoryPeriod, HistoryPeriod::Month);
}

// The comparison allows for rounding: 0.1 * 3 * 1000 comes out a hair above 300 and must not
// count, while a single kopeck over, 100.01 of 100, must. A budget of 0 means none is set, so even
// 500 is not over it.
TEST(HistoryDaysTest, ADayIsOverBudgetOnlyAboveABudget) {
    struct Case {
        double debits;
        std::int32_t rubDay;
        bool over;
    } const cases[] = {
        {101.0, 100, true},  {100.0, 100, false},
        {100.01, 100, true}, {0.1 * 3 * 1000, 300, false},  // a sum's binary noise is no debit
        {500.0, 0, false},                                  // no budget, no day over it
        {0.0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OverBudget(c.debits, c.rubDay), c.over) << c.debits << " of " << c.rubDay;
    }
}

// Days and the first record are offsets from today, so the expected texts depend on kToday and
// change with it. The payment date is used only when there is a balance, because both belong to
// the last reading.
struct SummaryCase {
    const char* name;
    HistoryPeriod period;
    std::optional<std::int64_t> firstRecorded;  // offset from today
    std::vector<HistoryDay> days;               // the history's days
    std::optional<double> balance;              // the last reading's; none: no reading
    std::string paymentDate;
    char decimal;
    HistorySummary expected;
};

// Two means are at work. The one shown divides the period's debits by the recorded days in the
// period; the forecast divides the last 14 days' debits by the recorded days among those 14. Days
// without readings count in both, but days before the first record do not.
TEST(HistorySummaryTest, SpentMeanForecastAndPaymentFromTheDays) {
    const SummaryCase cases[] = {
        {"no history at all",
         HistoryPeriod::Month,
         std::nullopt,
         {},
         std::nullopt,
         "",
         '.',
         {"Потрачено за период: 0 руб", "", "Для прогноза мало истории: нужно хотя бы 3 дня", ""}},
        {"two days are too few for a forecast, and the mean divides by them",
         HistoryPeriod::Month,
         -1,
         {Day(-1, 30), Day(0, 15)},
         100.0,
         "нет данных",
         ',',
         {"Потрачено за период: 45 руб", "в среднем 22,5 руб в день за 2 дня",
          "Для прогноза мало истории: нужно хотя бы 3 дня", ""}},
        {"three days are enough",
         HistoryPeriod::Month,
         -2,
         {Day(-2, 30)},
         100.0,
         "",
         '.',
         {"Потрачено за период: 30 руб", "в среднем 10 руб в день за 3 дня",
          "При таких тратах баланса хватит до 30.03.2026", ""}},
        {"ten days of history: the mean of the forecast divides by ten, days without "
         "readings included",
         HistoryPeriod::Week,
         -9,
         {Day(-9, 50), Day(-5, 30), Day(0, 20)},
         95.0,
         "",
         '.',
         {"Потрачено за период: 50 руб", "в среднем 7.14 руб в день за 7 дней",
          "При таких тратах баланса хватит до 29.03.2026", ""}},
        {"spending older than 14 days counts for the period, not for the forecast",
         HistoryPeriod::Month,
         -29,
         {Day(-20, 300), Day(-13, 70), Day(-1, 70)},
         100.0,
         "",
         '.',
         {"Потрачено за период: 440 руб", "в среднем 14.67 руб в день за 30 дней",
          "При таких тратах баланса хватит до 30.03.2026", ""}},
        {"no debits in the last 14 days: the balance is not falling",
         HistoryPeriod::Month,
         -29,
         {Day(-20, 300, 0, 100), Day(-5, 0, 50, 150)},
         150.0,
         "",
         '.',
         {"Потрачено за период: 300 руб", "в среднем 10 руб в день за 30 дней",
          "Трат за последние 14 дней нет: баланс не убывает", ""}},
        {"a payment date ahead shares the balance out over the days left",
         HistoryPeriod::Month,
         -1,
         {Day(0, 10)},
         100.0,
         "25.03.2026",
         ',',
         {"Потрачено за период: 10 руб", "в среднем 5 руб в день за 2 дня",
          "Для прогноза мало истории: нужно хотя бы 3 дня",
          "Чтобы хватило до 25.03.2026: не больше 20 руб в день"}},
        {"the allowance is rounded down to kopecks; a date without its year takes this one",
         HistoryPeriod::Week,
         -6,
         {Day(-6, 7)},
         100.0,
         "23.03",
         ',',
         {"Потрачено за период: 7 руб", "в среднем 1 руб в день за 7 дней",
          "При таких тратах баланса хватит до 28.06.2026",
          "Чтобы хватило до 23.03.2026: не больше 33,33 руб в день"}},
        {"a payment date that has passed, or today's midnight, says nothing",
         HistoryPeriod::Week,
         -6,
         {Day(-1, 7)},
         100.0,
         "20.03.2026",
         '.',
         {"Потрачено за период: 7 руб", "в среднем 1 руб в день за 7 дней",
          "При таких тратах баланса хватит до 28.06.2026", ""}},
        {"a spent balance lasts until today",
         HistoryPeriod::Week,
         -6,
         {Day(-1, 70)},
         -5.0,
         "21.03.2026",
         '.',
         {"Потрачено за период: 70 руб", "в среднем 10 руб в день за 7 дней",
          "При таких тратах баланса хватит до 20.03.2026",
          "Чтобы хватило до 21.03.2026: не больше 0 руб в день"}},
    };
    fakes::FakeLocale locale;
    for (const SummaryCase& c : cases) {
        // Set anew for each case, as the amounts in the texts take their decimal mark from the
        // locale.
        locale.decimal = c.decimal;
        HistoryFacts facts;
        facts.now = kNow;
        facts.today = kToday;
        if (c.firstRecorded) facts.firstRecorded = kToday + *c.firstRecorded;
        // Needs facts.firstRecorded set first, since All begins there.
        facts.periodFirst = PeriodFirstDay(c.period, kToday, facts.firstRecorded);
        for (const HistoryDay& day : c.days) {
            // The caller does the sorting by date that SummarizeHistory expects. One day may go to
            // both lists or to just one: with a week's period, a day 9 back is recent but outside
            // the period, while with a month's, a day 20 back is in the period but not recent.
            if (*DayNumber(day.day) >= facts.periodFirst) facts.periodDays.push_back(day);
            if (*DayNumber(day.day) >= kToday - 13) facts.recentDays.push_back(day);
        }
        // Without a reading `last` stays empty, which is a different case from a balance of 0.
        if (c.balance) {
            HistoryRow last;
            last.balance = *c.balance;
            last.paymentDate = c.paymentDate;
            facts.last = last;
        }
        const HistorySummary got = SummarizeHistory(facts, locale);
        EXPECT_EQ(got.spent, c.expected.spent) << c.name;
        // The divisor stops at the first record: 45 over a month's period with two recorded days
        // is 45 / 2 = 22.5. With a full week it is 50 / 7, shown as 7.14.
        EXPECT_EQ(got.mean, c.expected.mean) << c.name;
        // The balance over the recent mean gives days counted from today's date, not from noon. In
        // the ten-day case the mean is 100 / 10 = 10, so 95 lasts 9.5 days and ends on the 29th;
        // counted from noon it would reach the 30th. A balance below zero gives today, not a date
        // in the past.
        EXPECT_EQ(got.forecast, c.expected.forecast) << c.name;
        // The balance is shared over whole days from today to the payment date: 100 until the 23rd
        // is 100 / 3, cut to 33.33, because rounding up could overspend it. A balance below zero
        // allows 0, not a negative sum, and text that is no date gives no line.
        EXPECT_EQ(got.payment, c.expected.payment) << c.name;
    }
}

// The mean follows the spending after a comma, while the forecast and payment become sentences of
// their own. An empty part takes its separator with it, so no stray comma or full stop is left.
TEST(HistorySummaryTest, TheLineJoinsItsParts) {
    // The extra parentheses are needed: the preprocessor does not see braces as grouping and would
    // split the macro's arguments at the commas inside them.
    EXPECT_EQ((HistorySummary{"Потрачено за период: 5 руб", "в среднем 1 руб в день за 5 дней",
                              "Прогноз", "Платёж"})
                  .Line(),
              "Потрачено за период: 5 руб, в среднем 1 руб в день за 5 дней. Прогноз. Платёж.");
    EXPECT_EQ((HistorySummary{"Потрачено за период: 0 руб", "", "Мало", ""}).Line(),
              "Потрачено за период: 0 руб. Мало.");
}

// The form follows the last digit (1, then 2 to 4, then the rest), except that numbers ending in
// 11 to 14 take the third form. That is why 101 and 111 differ although both end in 1.
TEST(HistorySummaryTest, DaysAreCountedInRussian) {
    const std::pair<int, const char*> cases[] = {
        {1, "1 день"},   {2, "2 дня"},    {4, "4 дня"},      {5, "5 дней"},
        {11, "11 дней"}, {12, "12 дней"}, {14, "14 дней"},   {21, "21 день"},
        {22, "22 дня"},  {30, "30 дней"}, {111, "111 дней"}, {101, "101 день"},
    };
    for (const auto& [count, text] : cases) EXPECT_EQ(DaysText(count), text);
}

// The area runs from x = 10 to 310, so 30 days get columns 10 wide and the last ends exactly at
// the right edge.
TEST(HistoryPlotTest, DaysAreEqualColumnsAcrossTheArea) {
    const PlotRect area{10, 0, 300, 100};
    EXPECT_DOUBLE_EQ(DayColumn(area, 30, 0).left, 10);
    EXPECT_DOUBLE_EQ(DayColumn(area, 30, 0).right, 20);
    EXPECT_DOUBLE_EQ(DayColumn(area, 30, 29).left, 300);
    EXPECT_DOUBLE_EQ(DayColumn(area, 30, 29).right, 310);
    // A bar keeps a fifth of a wide column free on either side; a narrow one fills it, never
    // narrower than a unit.
    EXPECT_DOUBLE_EQ(DayBar(area, 30, 1).left, 22);
    EXPECT_DOUBLE_EQ(DayBar(area, 30, 1).right, 28);
    // 150 days make columns 2 wide, and the bar fills all of the first, 10 to 12.
    EXPECT_DOUBLE_EQ(DayBar(area, 150, 0).right, 12);
    // Columns are only 0.3 wide here, so bars of one unit overlap their neighbours instead of
    // vanishing.
    EXPECT_DOUBLE_EQ(DayBar(area, 1000, 0).right - DayBar(area, 1000, 0).left, 1);

    const std::pair<double, std::optional<std::int64_t>> at[] = {
        {9.99, std::nullopt}, {10, 0}, {19.99, 0}, {20, 1}, {309.99, 29}, {310, std::nullopt},
    };
    // A column owns its left edge but not its right, so x = 20 belongs to day 1 alone and 310 is
    // already outside the plot.
    for (const auto& [x, day] : at) EXPECT_EQ(DayAt(area, 30, x), day) << x;
    // With no days there is no column width to divide by, so no day is found even inside the area.
    EXPECT_EQ(DayAt(area, 0, 50), std::nullopt);
}

// Screen y grows downwards, so the lowest amount sits at the bottom edge, 210. An amount of 25 on
// a scale of 100 rises a quarter of the 200 height, to 160. Amounts beyond the scale are held at
// the edges and do not leave the frame.
TEST(HistoryPlotTest, AmountsRiseFromTheBottomWithinTheArea) {
    const PlotRect area{0, 10, 100, 200};
    const std::pair<double, double> cases[] = {
        {50, 110}, {0, 210}, {100, 10}, {150, 10}, {-20, 210}, {25, 160},
    };
    for (const auto& [amount, y] : cases) EXPECT_DOUBLE_EQ(AmountY(area, amount, 0, 100), y);
    // Low and high are equal, so a proportion would divide by zero.
    EXPECT_DOUBLE_EQ(AmountY(area, 7, 5, 5), 110);  // a flat scale: the middle

    // The top is a tenth above the larger of the highest debit and the budget, so the budget's
    // level fits even when spending is far below it: 50 against 100 gives 110. With neither, it is
    // 1, which keeps the scale from being flat.
    EXPECT_DOUBLE_EQ(BarScaleTop({Day(0, 150)}, 100), 165);
    EXPECT_DOUBLE_EQ(BarScaleTop({Day(0, 50)}, 100), 110);
    EXPECT_DOUBLE_EQ(BarScaleTop({}, 0), 1);

    // The scale must take in the day's extremes, not just its closing 150. They span 100 to 300,
    // and a twentieth of that, 10, is added at each end, giving 90 and 310.
    HistoryDay wide = Day(0, 0, 0, 150);
    wide.minBalance = 100;
    wide.maxBalance = 300;
    const BalanceScale scale = BalanceScaleOf({Day(-1, 0, 0, 200), wide});
    EXPECT_DOUBLE_EQ(scale.low, 90);
    EXPECT_DOUBLE_EQ(scale.high, 310);
    // A single balance has no span to take a margin from, so it gets 1 either way.
    const BalanceScale flat = BalanceScaleOf({Day(0, 0, 0, 50)});
    EXPECT_DOUBLE_EQ(flat.low, 49);
    EXPECT_DOUBLE_EQ(flat.high, 51);
}

TEST(HistoryPlotTest, TitlesFramesAndDatesEachHaveTheirOwnRoom) {
    struct Case {
        double height;
        double line;
        double gap;
    } const cases[] = {{500, 16, 6}, {300, 24, 9}, {40, 16, 6}};  // the last: too short
    for (const Case& c : cases) {
        // The last two arguments are the room kept at the left and the right, so the frames are
        // 700 - 60 - 14 = 626 wide.
        const PlotLayout layout = LayOutPlot(700, c.height, c.line, c.gap, 60, 14);
        EXPECT_DOUBLE_EQ(layout.balance.left, 60);
        EXPECT_DOUBLE_EQ(layout.balance.width, 626);
        EXPECT_DOUBLE_EQ(layout.bars.width, layout.balance.width);
        EXPECT_DOUBLE_EQ(layout.bars.height, layout.balance.height);
        // A title's line, then the gap, then its frame; the parts twice the gap apart.
        EXPECT_DOUBLE_EQ(layout.balance.top, layout.balanceTitle + c.line + c.gap);
        EXPECT_DOUBLE_EQ(layout.barsTitle, layout.balance.Bottom() + 2 * c.gap);
        EXPECT_DOUBLE_EQ(layout.bars.top, layout.barsTitle + c.line + c.gap);
        EXPECT_DOUBLE_EQ(layout.dates, layout.bars.Bottom() + c.gap);
        // Three text lines and five gaps are fixed, and the two frames share the rest: at height
        // 500 that is 500 - 78 = 422, or 211 each. At 40 nothing is left, so the frames shrink to
        // 0 instead of going negative, and the dates then lie below the given height.
        if (c.height > 3 * c.line + 5 * c.gap) {
            EXPECT_DOUBLE_EQ(layout.dates + c.line, c.height) << c.height;
        } else {
            EXPECT_DOUBLE_EQ(layout.balance.height, 0) << c.height;
        }
    }
}

// The remark on the budget follows the same rule as OverBudget: 150.5 of 100 has it, 30 of 100
// does not, and a budget of 0 never brings it.
TEST(HistoryPlotTest, ADaysTipGivesItsFigures) {
    HistoryDay over = Day(-5, 150.5, 0, 1250);
    HistoryDay topped = Day(-10, 30, 500, 1400);
    struct Case {
        const HistoryDay* day;
        std::int32_t rubDay;
        char decimal;
        const char* tip;
    } const cases[] = {
        {&over, 100, ',',
         "15.03.2026\nПотрачено: 150,5 руб (больше бюджета 100 руб)\nПополнено: 0 руб\n"
         "Баланс на конец дня: 1250 руб"},
        {&over, 0, '.',  // no budget: no day goes over it
         "15.03.2026\nПотрачено: 150.5 руб\nПополнено: 0 руб\nБаланс на конец дня: 1250 руб"},
        {&topped, 100, ',',
         "10.03.2026\nПотрачено: 30 руб\nПополнено: 500 руб\nБаланс на конец дня: 1400 руб"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayTipText(*DayNumber(c.day->day), c.day, c.rubDay, c.decimal), c.tip);
    }
    // A null day stands for one without readings; its date still comes from the day number, which
    // is why that is passed separately.
    EXPECT_EQ(DayTipText(kToday - 3, nullptr, 100, ','), "17.03.2026\nпоказаний нет");
}

}  // namespace
}  // namespace ledgerix
