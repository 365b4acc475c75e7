/*
 * Works out the payment date, tests a balance with the log reader's own parser and formats the log
 * line, using only the values passed in.
 */
#include "balance_line.h"

#include <algorithm>
#include <cstdio>

#include "core/amount_parse.h"

namespace ledgerix::ussd {

std::string PaydayDate(const CalendarTime& today, int day) {
    int year = today.year;
    int month = today.month;
    int date = std::min(day, DaysInMonth(year, month));
    // The shortened day is compared, so day 31 on 30 April stays 30.04; day 5 on 20.12.2024 gives
    // 05.01.2025.
    if (date < today.day) {
        if (++month > 12) {
            month = 1;
            ++year;
        }
        // Shortened again for the new month: day 30 on 31.01.2025 gives 28.02.2025.
        date = std::min(day, DaysInMonth(year, month));
    }
    char text[48];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", date, month, year);
    return text;
}

bool ReaderTakes(std::string_view balance) {
    // The line holds "." as its decimal mark; the reader turns it into the locale's own.
    return ParseBalanceText(balance, '.', Separators{'.', ','}).has_value();
}

std::string LogLine(const CalendarTime& now, std::string_view balance, std::string_view date) {
    char time[48];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    std::string line = time;
    line += " ussd ";
    line += balance;
    if (!date.empty()) {
        line += ' ';
        line += date;
    }
    line += '\n';
    return line;
}

}  // namespace ledgerix::ussd
