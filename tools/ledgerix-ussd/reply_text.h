#pragma once

#include <QRegularExpression>
#include <QString>
#include <optional>
#include <string>

namespace ledgerix::ussd {

// The reply as text. Some modems hand the network's UCS-2 reply over as hex digits, four
// per character ("0411043004…" for "Ба…"); such a reply is decoded. It is taken for hex
// only when it is made of whole groups of four hex digits (at least two), decodes to
// printable text, and holds a character of the Latin, Greek or Cyrillic blocks: a plain
// reply of digits alone ("12345678") stays as it is.
QString DecodeReply(const QString& reply);

// The balance in the reply, as the log takes it: an optional "-", digits, and "." with
// digits ("123.45"). By default it is the first amount in the text: an optional minus
// ("-" or U+2212) right before digits, the digits, and "." or "," with more digits; digits
// that belong to a date or a time of day do not count. With a pattern it is the pattern's
// first group, in which blanks (digit grouping) are dropped and "," is the decimal mark;
// none when that is not a number.
std::optional<std::string> FindAmount(const QString& text);
std::optional<std::string> FindAmount(const QString& text, const QRegularExpression& pattern);

// A --pattern as FindAmount takes it: Unicode-aware, so that \w and \s know Cyrillic
// letters and no-break spaces. Check isValid() and captureCount() before use.
QRegularExpression AmountPattern(const QString& pattern);

// The first valid date in the text written dd.mm.yyyy, dd/mm/yyyy or dd.mm.yy (the 20yy),
// as dd.mm.yyyy; none when there is none.
std::optional<std::string> FindDate(const QString& text);

// The text on one line for a message: control characters become blanks.
QString OneLine(const QString& text);

}  // namespace ledgerix::ussd
