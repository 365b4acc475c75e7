#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"
#include "core/day_key.h"
#include "core/history_rows.h"
#include "platform/locale_info.h"

namespace ledgerix {

// The rules of the history window, free of the toolkit: which days a period shows, which
// days went over the budget, and the summary line with its forecast. Days are numbered as
// core/day_key counts them.

// The periods the window offers; a month is the default.
enum class HistoryPeriod { Week, Month, Quarter, Year, All };
inline constexpr HistoryPeriod kDefaultHistoryPeriod = HistoryPeriod::Month;

// How many days a period holds up to today (7, 30, 90, 365); 0 for All.
int PeriodDays(HistoryPeriod period);

// The first day a period shows: the day `PeriodDays - 1` days before today, or for All the
// first day recorded (today when nothing is).
std::int64_t PeriodFirstDay(HistoryPeriod period, std::int64_t today,
                            std::optional<std::int64_t> firstRecorded);

// A day over budget: its debits above the daily budget (a sum's binary noise below half a
// kopeck aside); with no budget (0) no day is.
bool OverBudget(double debits, std::int32_t rubDay);

// What a look at the hive found of its history: none yet (no hive, or no history in it), a
// hive another program holds, a file that cannot be read as a hive, a history of a newer
// version or a damaged one, or ours. Unknown: not looked at yet.
enum class HistorySource { Unknown, NoHive, Busy, Unusable, Missing, Newer, Damaged, Ours };

// The window's one line about a history it cannot show; none when it shows it (ours, or not
// looked at yet).
const char* HistoryStatusText(HistorySource source);

// Why a CSV could not be taken from a history that is not ours to read, after
// "CSV не сохранён: ".
const char* CsvRefusalText(HistorySource source);

// The days the plot lays out: from the period's first day to today, or to a later day that
// has readings (a clock set back since).
struct ShownDays {
    std::int64_t first = 0;
    std::int64_t count = 0;
};
ShownDays ShownDayRange(std::int64_t periodFirst, std::int64_t today,
                        const std::vector<HistoryDay>& periodDays);

// How many days of history a forecast needs, and how far back its mean spending looks.
inline constexpr int kForecastLeastDays = 3;
inline constexpr int kForecastDays = 14;

// What the summary is made from; the moment and the day are passed in, never read here.
struct HistoryFacts {
    DaysSince1899 now = 0.0;                    // the local moment now
    std::int64_t today = 0;                     // its day
    std::int64_t periodFirst = 0;               // the first day the window shows
    std::optional<std::int64_t> firstRecorded;  // the first day with a reading, if any
    std::vector<HistoryDay> periodDays;         // the days from periodFirst on
    std::vector<HistoryDay> recentDays;         // the days from today - 13 on
    std::optional<HistoryRow> last;             // the reading taken last
};

// The summary line in its parts, each a sentence or a clause in Russian; amounts as the
// notification writes them, with the locale's decimal separator and "руб".
struct HistorySummary {
    std::string spent;  // "Потрачено за период: 120 руб"
    std::string mean;  // "в среднем 4 руб в день за 30 дней" (empty without history)
    std::string forecast;      // the balance's end, too little history, or not falling
    std::string payment;       // what a day may cost to last until the payment date (or empty)
    std::string Line() const;  // all of it as one line
};

// The sums over the days shown and the forecast:
// - spent: the debits of the period's days up to today;
// - mean: spent divided by the calendar days from the period's first day (or the first
//   recorded day, when later) to today, days without readings included;
// - forecast: with fewer than kForecastLeastDays calendar days from the first recorded day to
//   today, a sentence that there is too little history; else the mean daily debits of the
//   last kForecastDays days (or as many as there is history for): none, and the balance is
//   not falling; some, and the last balance lasts whole days at that rate, to the day named;
// - payment: when the last reading's payment text reads as a date still ahead of now, the
//   last balance shared out over the days from today to that date, rounded down to kopecks.
HistorySummary SummarizeHistory(const HistoryFacts& facts, const LocaleInfo& locale);

// An amount as the notification writes it, then " руб".
std::string Roubles(double amount, char decimal);

// "1 день", "2 дня", "5 дней", "21 день".
std::string DaysText(std::int64_t count);

}  // namespace ledgerix
