#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ledgerix {

// Where the history's plot marks its scales: amounts at round steps, dates at whole days,
// weeks or months, each far enough from the next for its figure.

// The smallest step of 1, 2 or 5 × 10^n roubles (n any whole number) that cuts `span` into
// at most `most` steps; 0 for a span that is not positive or a `most` below 1.
double RoundStep(double span, int most);

// The multiples of RoundStep(high - low, most) from `low` to `high`, both ends included;
// none when the scale has no height.
std::vector<double> AmountTicks(double low, double high, int most);

// Ticks no nearer to `amount` than `clearance` (so that a figure of its own stays readable).
std::vector<double> TicksClearOf(const std::vector<double>& ticks, double amount, double clearance);

// Every `count` days, weeks (on Mondays) or months (on their 1st); a year is 12 months.
enum class DateUnit { Day, Week, Month };
struct DateStep {
    DateUnit unit = DateUnit::Day;
    int count = 1;
    bool operator==(const DateStep&) const = default;
};

// How wide each kind of date figure is, and the room between two, in the plot's units.
struct DateLabelWidths {
    double day = 0.0;        // "31.12"
    double month = 0.0;      // "мая"
    double monthYear = 0.0;  // "мая 2026": a January's, and the first month's
    double year = 0.0;       // "2026"
    double gap = 0.0;
};

// The shortest step, of 1 or 2 days, 1 or 2 weeks, 1, 2, 3 or 6 months, or 1, 2 or 5 × 10^n
// years, whose shortest stretch gives its figures room at `dayWidth` per day.
DateStep DateStepFor(double dayWidth, const DateLabelWidths& widths);

// The days (by number, as core/day_key counts them) from `first` on, `count` of them, that a
// step marks: every day; every other day of an even number; Mondays (of even weeks for two);
// the 1st of the months whose number counted from year 0 divides by the step.
std::vector<std::int64_t> DateTicks(std::int64_t first, std::int64_t count, DateStep step);

// A date tick's figure: "DD.MM" for days and weeks; for months "мар", "янв 2027" for a
// January, and the year for the first tick shown; the year alone for steps of years.
std::string DateTickText(std::int64_t day, DateStep step, bool firstShown);

}  // namespace ledgerix
