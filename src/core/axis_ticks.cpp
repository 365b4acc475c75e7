/*
 * Chooses where the marks of an amount axis and a date axis stand, and what the date marks say.
 * For amounts, AmountTicks takes its step from RoundStep, and TicksClearOf can then thin the
 * result around one amount. For dates, DateStepFor picks the closest spacing whose labels fit, and
 * that same step should go to both DateTicks and DateTickText so that marks and labels agree. Days
 * are numbered from 30 December 1899, and no function keeps state between calls.
 */
#include "core/axis_ticks.h"

#include <cmath>

#include "core/datetime.h"

namespace ledgerix {

namespace {

// Days from 30 December 1899, a Saturday, to the first Monday.
constexpr std::int64_t kFirstMonday = 2;

constexpr const char* kMonths[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                   "июл", "авг", "сен", "окт", "ноя", "дек"};

// Pads with a zero, so 7 is "07"; meant for 0 to 99, as higher digits are dropped.
std::string Two(int value) {
    return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
           static_cast<char>('0' + value % 10);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // Plain division truncates toward zero, which would misplace days before day 0: -1 / 7 is 0,
    // and the correction makes it -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The fewest days a run of a step's length can hold: months of 28 to 31 days.
double ShortestDays(DateStep step) {
    switch (step.unit) {
        case DateUnit::Day:
            return step.count;
        case DateUnit::Week:
            return 7.0 * step.count;
        case DateUnit::Month:
            // An estimate kept below the true minimum: one month gives 27.44 against 28 days, two
            // give 57.88 against 59.
            return 30.44 * step.count - 3.0;
    }
    return step.count;
}

// The cases must follow the label forms DateTickText writes, or labels would be measured at the
// wrong width.
double FigureWidth(DateStep step, const DateLabelWidths& widths) {
    if (step.unit != DateUnit::Month) return widths.day;
    if (step.count % 12 == 0) return widths.year;
    // A plain month beside one that carries its year.
    return (widths.month + widths.monthYear) / 2.0;
}

}  // namespace

// Finds the smallest 1, 2 or 5 times a power of ten that covers the span in at most that many
// steps: 1000 over 3 needs 333.3, so 500. Zero means no step; the negated comparison also catches
// NaN.
double RoundStep(double span, int most) {
    if (!(span > 0.0) || most < 1 || !std::isfinite(span)) return 0.0;
    const double least = span / most;
    double power = std::pow(10.0, std::floor(std::log10(least)));
    for (;;) {
        for (const double multiple : {1.0, 2.0, 5.0}) {
            // A hair of slack, so that 1000 / 5 is a step of 200, not 500.
            if (multiple * power >= least * (1.0 - 1e-9)) return multiple * power;
        }
        // Reached when the least step lies above 5 powers: 700 fails at 500 and is met by 1000.
        power *= 10.0;
    }
}

std::vector<double> AmountTicks(double low, double high, int most) {
    const double step = RoundStep(high - low, most);
    std::vector<double> ticks;
    if (step <= 0.0) return ticks;
    const double slack = step * 1e-6;
    // Each tick is k times the step, not a running sum, so rounding errors do not pile up. From
    // 130 to 950 with at most 5, the step is 200, k starts at 1, and the ticks are 200, 400, 600
    // and 800.
    for (double k = std::ceil((low - slack) / step);; k += 1.0) {
        const double tick = k * step;
        if (tick > high + slack) break;
        ticks.push_back(tick == 0.0 ? 0.0 : tick);  // never a "-0"
    }
    return ticks;
}

std::vector<double> TicksClearOf(const std::vector<double>& ticks, double amount,
                                 double clearance) {
    std::vector<double> clear;
    for (const double tick : ticks) {
        if (std::fabs(tick - amount) >= clearance) clear.push_back(tick);
    }
    return clear;
}

DateStep DateStepFor(double dayWidth, const DateLabelWidths& widths) {
    // Ordered from closest to widest, since the first step that fits is taken. At 10 units a day,
    // a label of 30 and a gap of 10 need 40, so two days fail and one week fits.
    static constexpr DateStep kSteps[] = {
        {DateUnit::Day, 1},   {DateUnit::Day, 2},   {DateUnit::Week, 1},  {DateUnit::Week, 2},
        {DateUnit::Month, 1}, {DateUnit::Month, 2}, {DateUnit::Month, 3}, {DateUnit::Month, 6},
    };
    const auto fits = [&](DateStep step) {
        return ShortestDays(step) * dayWidth >= FigureWidth(step, widths) + widths.gap;
    };
    for (const DateStep step : kSteps) {
        if (fits(step)) return step;
    }
    // Years: 1, 2 or 5 × 10^n, up to what the calendar holds.
    for (int power = 1; power <= 1000; power *= 10) {
        for (const int multiple : {1, 2, 5}) {
            // At 1000 years the step is returned whether it fits or not, so a zero day width still
            // ends the search.
            const DateStep step{DateUnit::Month, 12 * multiple * power};
            if (fits(step) || power == 1000) return step;
        }
    }
    return {DateUnit::Month, 12'000};
}

std::vector<std::int64_t> DateTicks(std::int64_t first, std::int64_t count, DateStep step) {
    std::vector<std::int64_t> ticks;
    // A count below 1 would otherwise divide by zero.
    const int every = step.count < 1 ? 1 : step.count;
    for (std::int64_t day = first; day < first + count; ++day) {
        bool marked = false;
        switch (step.unit) {
            case DateUnit::Day:
                // Marks hang on the day number, not on the first day shown, so they stay on the
                // same dates when the range moves.
                marked = FloorDiv(day, every) * every == day;
                break;
            case DateUnit::Week: {
                const std::int64_t sinceMonday = day - kFirstMonday;
                const std::int64_t week = FloorDiv(sinceMonday, 7);
                // The day must be a Monday and its week a multiple of the count: with 2, days 2
                // and 16 are marked and day 9 is not.
                marked = week * 7 == sinceMonday && FloorDiv(week, every) * every == week;
                break;
            }
            case DateUnit::Month: {
                int year = 0;
                int month = 0;
                int dayOfMonth = 0;
                DateFromDays(day, year, month, dayOfMonth);
                // Counting months from year 0 puts steps of 3 on January, April, July and October,
                // and steps of 12 on January.
                const std::int64_t months = std::int64_t{year} * 12 + (month - 1);
                marked = dayOfMonth == 1 && months % every == 0;
                break;
            }
        }
        if (marked) ticks.push_back(day);
    }
    return ticks;
}

std::string DateTickText(std::int64_t day, DateStep step, bool firstShown) {
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    DateFromDays(day, year, month, dayOfMonth);
    if (step.unit != DateUnit::Month) return Two(dayOfMonth) + "." + Two(month);
    if (step.count % 12 == 0) return std::to_string(year);
    std::string text = kMonths[month - 1];
    // The year appears where it changes and on the first label, so a range starting in March still
    // shows its year.
    if (month == 1 || firstShown) {
        // Appended in two steps: GCC 12's optimiser warns falsely on " " + std::string.
        text += ' ';
        text += std::to_string(year);
    }
    return text;
}

}  // namespace ledgerix
