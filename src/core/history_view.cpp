/*
 * Turns recorded days and the last reading into the day ranges and Russian texts of the history
 * window. SummarizeHistory does most of the work: it sums debits with DebitsBetween, derives the
 * mean, the forecast and the daily allowance from them, and words them through Roubles, DaysText
 * and DottedDate. Everything depends on the arguments alone, so the caller must pass a moment, a
 * day number and day lists that agree with each other.
 */
#include "core/history_view.h"

#include <algorithm>
#include <cmath>

#include "core/amount_format.h"
#include "core/date_check.h"
#include "core/notification_texts.h"

namespace ledgerix {

namespace {

// Half a kopeck: the sums' binary noise stays below it, any real amount is above it.
constexpr double kAmountNoise = 0.005;

std::int64_t LastDay() {
    return DaysFromEpoch(9999, 12, 31);
}

// Both ends count. A day whose key does not read as a date is left out of the sum, and the list
// may be in any order.
double DebitsBetween(const std::vector<HistoryDay>& days, std::int64_t from, std::int64_t to) {
    double sum = 0.0;
    for (const HistoryDay& day : days) {
        const std::optional<std::int64_t> number = DayNumber(day.day);
        if (number && *number >= from && *number <= to) sum += day.debits;
    }
    return sum;
}

}  // namespace

int PeriodDays(HistoryPeriod period) {
    switch (period) {
        case HistoryPeriod::Week:
            return 7;
        case HistoryPeriod::Month:
            return 30;
        case HistoryPeriod::Quarter:
            return 90;
        case HistoryPeriod::Year:
            return 365;
        case HistoryPeriod::All:
            return 0;
    }
    return 0;
}

std::int64_t PeriodFirstDay(HistoryPeriod period, std::int64_t today,
                            std::optional<std::int64_t> firstRecorded) {
    // A first record dated after today, as when the clock was set back, must not start the period
    // in the future, so today is the latest start.
    if (period == HistoryPeriod::All) return std::min(today, firstRecorded.value_or(today));
    // Today is one of the days: a week with today at 45000 starts at 44994.
    return today - (PeriodDays(period) - 1);
}

// The result is null when there is nothing to report, so callers must test it before using it as
// text.
const char* HistoryStatusText(HistorySource source) {
    switch (source) {
        case HistorySource::NoHive:
        case HistorySource::Missing:
            return "Истории пока нет: служба ещё не записала ни одного показания.";
        case HistorySource::Busy:
            return "История занята другой программой; окно покажет её, как только она "
                   "освободится.";
        case HistorySource::Unusable:
            return "История не читается: файл хранилища недоступен или повреждён.";
        case HistorySource::Newer:
            return "История записана более новой версией Ledgerix: эта версия её не показывает.";
        case HistorySource::Damaged:
            return "История повреждена: показать её нельзя.";
        case HistorySource::Unknown:
        case HistorySource::Ours:
            break;
    }
    return nullptr;
}

const char* CsvRefusalText(HistorySource source) {
    return source == HistorySource::Busy ? "история занята другой программой."
                                         : "историю нельзя прочитать.";
}

ShownDays ShownDayRange(std::int64_t periodFirst, std::int64_t today,
                        const std::vector<HistoryDay>& periodDays) {
    std::int64_t lastDay = today;
    if (!periodDays.empty()) {
        // Only the last element is looked at, so the days must come in ascending order. A key that
        // does not read as a date counts as today.
        lastDay = std::max(lastDay, DayNumber(periodDays.back().day).value_or(today));
    }
    return {periodFirst, lastDay - periodFirst + 1};
}

bool OverBudget(double debits, std::int32_t rubDay) {
    return rubDay > 0 && debits > rubDay + kAmountNoise;
}

std::string Roubles(double amount, char decimal) {
    return FormatAmount(amount, decimal) + " " + kCurrencySuffix;
}

std::string DaysText(std::int64_t count) {
    const std::int64_t tens = count % 100;
    const std::int64_t ones = count % 10;
    const char* word = "дней";
    // 11 to 14 keep "дней" whatever their last digit, also above a hundred: 112 gives "дней", but
    // 122 gives "дня".
    if (tens < 11 || tens > 14) {
        if (ones == 1) word = "день";
        if (ones >= 2 && ones <= 4) word = "дня";
    }
    return std::to_string(count) + " " + word;
}

// The parts carry no full stops of their own; they are added here. The mean is a clause that
// continues the sentence about spending, hence the comma.
std::string HistorySummary::Line() const {
    std::string line = spent;
    if (!mean.empty()) line += ", " + mean;
    line += ". " + forecast + ".";
    if (!payment.empty()) line += " " + payment + ".";
    return line;
}

HistorySummary SummarizeHistory(const HistoryFacts& facts, const LocaleInfo& locale) {
    const char decimal = locale.DecimalSeparator();
    HistorySummary summary;

    const double spent = DebitsBetween(facts.periodDays, facts.periodFirst, facts.today);
    summary.spent = "Потрачено за период: " + Roubles(spent, decimal);
    if (facts.firstRecorded && *facts.firstRecorded <= facts.today) {
        // With a 30-day period and a first record 9 days ago, the sum is divided by 10 days, not
        // 30, so the time before the history began does not lower the mean.
        const std::int64_t from = std::max(facts.periodFirst, *facts.firstRecorded);
        const std::int64_t count = facts.today - from + 1;
        summary.mean = "в среднем " + Roubles(spent / static_cast<double>(count), decimal) +
                       " в день за " + DaysText(count);
    }

    const std::int64_t recorded = facts.firstRecorded ? facts.today - *facts.firstRecorded + 1 : 0;
    const double balance = facts.last ? facts.last->balance : 0.0;
    // This also covers a missing first day, for which recorded is 0, so the other branch can
    // dereference firstRecorded. A first day after today gives zero or less and ends here too.
    if (!facts.last || recorded < kForecastLeastDays) {
        summary.forecast =
            "Для прогноза мало истории: нужно хотя бы " + DaysText(kForecastLeastDays);
    } else {
        const std::int64_t from = std::max(facts.today - (kForecastDays - 1), *facts.firstRecorded);
        const std::int64_t count = facts.today - from + 1;
        const double mean =
            DebitsBetween(facts.recentDays, from, facts.today) / static_cast<double>(count);
        // Catching a mean of next to nothing here also keeps the division below away from zero.
        if (mean <= kAmountNoise) {
            summary.forecast = "Трат за последние " + DaysText(count) + " нет: баланс не убывает";
        } else {
            // Whole days at that rate; a balance already spent lasts until today.
            const double days = std::floor(std::max(balance, 0.0) / mean);
            // A balance of 1000 at 30 a day lasts 33 whole days. The limit is applied while the
            // value is still a double, so a huge quotient can neither overflow the cast nor pass
            // the last day that can be written.
            const double reach = std::min(static_cast<double>(LastDay() - facts.today), days);
            summary.forecast = "При таких тратах баланса хватит до " +
                               DottedDate(facts.today + static_cast<std::int64_t>(reach));
        }
    }

    if (facts.last && IsPaymentDate(facts.last->paymentDate, facts.now, locale)) {
        const DaysSince1899 due = ReadPaymentDate(facts.last->paymentDate, facts.now, locale);
        if (due > facts.now) {
            const auto dueDay = static_cast<std::int64_t>(std::floor(due));
            // Today counts and the payment day does not: a date 10 days ahead shares the balance
            // over 10 days. A payment due later today gives a difference of 0, which the minimum
            // of 1 keeps out of the division.
            const std::int64_t days = std::max<std::int64_t>(1, dueDay - facts.today);
            // Rounding down keeps the advice within the balance: 1000 over 7 days gives 142.85.
            // The small addend makes up for binary error: 0.29 * 100 comes out just under 29 and
            // would otherwise lose a kopeck.
            const double perDay =
                std::floor(std::max(balance, 0.0) / static_cast<double>(days) * 100.0 + 1e-6) /
                100.0;
            summary.payment = "Чтобы хватило до " + DottedDate(dueDay) + ": не больше " +
                              Roubles(perDay, decimal) + " в день";
        }
    }
    return summary;
}

}  // namespace ledgerix
