#pragma once

#include <string>
#include <string_view>

#include "core/datetime.h"

namespace ledgerix::ussd {

// The payment date for --payday: the next day-th of a month as dd.mm.yyyy, today when today
// is the day-th. A month without that day (the 31st in April) has its last day instead, so
// the date is never later than the user asked for. day is 1..31; today a valid date.
std::string PaydayDate(const CalendarTime& today, int day);

// Whether Ledgerix's log reader takes the balance text as an amount (ParseBalanceText, which
// refuses more than kMaxAmountText characters, among others). Only such a balance is
// written: a line the reader refuses is a reading lost without a word.
bool ReaderTakes(std::string_view balance);

// The dialer log's line for one reading: "HH:MM:SS ussd <balance> <date>" and LF; without a
// date the line ends after the balance, so that the date column is empty.
std::string LogLine(const CalendarTime& now, std::string_view balance, std::string_view date);

}  // namespace ledgerix::ussd
