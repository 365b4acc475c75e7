#pragma once

#include <QRegularExpression>
#include <QString>
#include <cstddef>
#include <optional>
#include <string>

namespace ledgerix::ussd {

// The reply as text. Some modems hand the network's UCS-2 reply over as hex digits, four
// per character ("0411043004…" for "Ба…"); such a reply is decoded. A reply is taken for
// hex when, blanks around it aside, it is made of hex digits alone, at least four, and
// either holds a letter A-F (no plain reply runs digits and such letters together) or
// begins with "0" (the first character of a reply in Latin, Cyrillic or Greek, U+0000 to
// U+0FFF, does; a plain amount does not). A reply of other digits alone ("1234",
// "12345678") is plain text: as UCS-2 it would be Ethiopic or CJK, never a reply.
// A reply taken for hex must decode cleanly: whole groups of four, no control character
// but line ends and tabs, no non-character, no surrogate but in a pair. When it does not,
// none, with why in `problem`: its digits are never to be read as an amount.
std::optional<QString> DecodeReply(const QString& reply, QString& problem);

// The balance in the reply, as the log takes it: an optional "-", digits, and "." with
// digits ("123.45"). A number in the reply is an optional minus ("-" or U+2212 right before
// the digits, or the word "минус" before them), the digits (split in groups of three by a
// blank, a no-break or a thin space: "1 234"), and "." or "," with more digits; roubles or
// hryvnias and kopecks in words ("15 руб. 40 коп.") are one number. Digits of a date, a
// time of day or a USSD code ("*102#") are none.
// The balance is the first number after a word that names it ("Баланс", "Balans",
// "balance", "Рахунок", "Hisob", in any case, else "Остаток" or "Залишок"), whatever
// currency follows it, or else the only number. A number named as a bonus, or counted in a
// package's units, is never the balance: a later naming word may name it. None, with why in
// `problem`, when it cannot be read one way only: several numbers and no such word, digits
// split by blanks in groups that are not of three, a mark right before it (".50": 0.50, or
// 50 after a stop?), "1,234.56", kopecks over 99, a sign that cannot be told (a mark that
// may be a minus as well as a dash, a debt with no sign). None and no problem when the
// reply holds no number at all.
struct AmountReading {
    std::optional<std::string> amount;
    QString problem;
};
AmountReading ReadAmount(const QString& text);

// ReadAmount's amount. With a pattern it is the pattern's first group, in which blanks
// (digit grouping) are dropped and "," is the decimal mark; none when that is not a number.
std::optional<std::string> FindAmount(const QString& text);
std::optional<std::string> FindAmount(const QString& text, const QRegularExpression& pattern);

// A --pattern as FindAmount takes it: Unicode-aware, so that \w and \s know Cyrillic
// letters and no-break spaces. Check isValid() and captureCount() before use.
QRegularExpression AmountPattern(const QString& pattern);

// The first valid date in the text written dd.mm.yyyy, dd/mm/yyyy or dd.mm.yy (the 20yy),
// the day and the month with one digit or two ("1.2.2027"), as dd.mm.yyyy; none when there
// is none.
std::optional<std::string> FindDate(const QString& text);

// The text on one line for a message: line ends and tabs become blanks (a reply's lines
// read as one), what else could break or turn the line is escaped as the project's
// OneLine does, and at most `limit` bytes of it (UTF-8) are shown, with a marker when cut.
inline constexpr std::size_t kQuoteBytes = 400;
QString OneLine(const QString& text, std::size_t limit = kQuoteBytes);

}  // namespace ledgerix::ussd
