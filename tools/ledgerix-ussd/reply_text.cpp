#include "reply_text.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "core/one_line.h"
#include "platform/datetime.h"

namespace ledgerix::ussd {

namespace {

bool IsHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A character the network would send in a text message: no controls besides line ends and
// tabs, no lone surrogate, no non-character.
bool Printable(char16_t unit) {
    if (unit < 0x20) return unit == u'\n' || unit == u'\r' || unit == u'\t';
    if (unit >= 0x7f && unit < 0xa0) return false;
    if (unit >= 0xfdd0 && unit <= 0xfdef) return false;
    return unit != 0xfffe && unit != 0xffff;
}

// The spans of dates and times of day, whose digits are not amounts.
const QRegularExpression& DateShape() {
    static const QRegularExpression shape(
        QStringLiteral("(?<![0-9])([0-9]{2})([./])([0-9]{2})\\2([0-9]{4}|[0-9]{2})(?![0-9])"));
    return shape;
}
const QRegularExpression& TimeShape() {
    static const QRegularExpression shape(
        QStringLiteral("(?<![0-9])[0-9]{1,2}:[0-9]{2}(?::[0-9]{2})?(?![0-9])"));
    return shape;
}

std::vector<std::pair<qsizetype, qsizetype>> NotAmounts(const QString& text) {
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    for (const QRegularExpression* shape : {&DateShape(), &TimeShape()}) {
        auto matches = shape->globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            spans.emplace_back(match.capturedStart(), match.capturedEnd());
        }
    }
    return spans;
}

// "-", digits, and "." with digits, from the parts of an amount.
std::string Amount(bool minus, const QString& whole, const QString& fraction) {
    std::string amount = minus ? "-" : "";
    amount += whole.toStdString();
    if (!fraction.isEmpty()) amount += '.' + fraction.toStdString();
    return amount;
}

}  // namespace

std::optional<QString> DecodeReply(const QString& reply, QString& problem) {
    const QString digits = reply.trimmed();
    if (digits.size() < 4) return reply;
    bool letter = false;
    for (const QChar c : digits) {
        if (!IsHex(c)) return reply;
        if (c > u'9') letter = true;
    }
    if (!letter && digits.front() != u'0') return reply;

    if (digits.size() % 4 != 0) {
        problem =
            QStringLiteral("%1 hex digits are not whole characters of four").arg(digits.size());
        return std::nullopt;
    }
    QString decoded;
    decoded.reserve(digits.size() / 4);
    for (qsizetype i = 0; i < digits.size(); i += 4) {
        decoded.append(QChar(static_cast<char16_t>(digits.mid(i, 4).toUInt(nullptr, 16))));
    }
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const char16_t unit = decoded[i].unicode();
        const auto at = [&](const char* what) {
            problem = QStringLiteral("%1 U+%2 at character %3")
                          .arg(QString::fromLatin1(what))
                          .arg(unit, 4, 16, QChar(u'0'))
                          .arg(i + 1);
        };
        if (QChar::isHighSurrogate(unit) && i + 1 < decoded.size() &&
            decoded[i + 1].isLowSurrogate()) {
            ++i;  // a pair: one character beyond the first 65536, as UTF-16 writes it
            continue;
        }
        if (QChar::isSurrogate(unit)) {
            at("a lone surrogate");
            return std::nullopt;
        }
        if (!Printable(unit)) {
            at(unit < 0xa0 ? "the control character" : "the non-character");
            return std::nullopt;
        }
    }
    return decoded;
}

std::optional<std::string> FindAmount(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("(?<![0-9])([-\\x{2212}]?)([0-9]+)(?:[.,]([0-9]+))?"));
    const auto spans = NotAmounts(text);
    auto matches = number.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype digits = match.capturedStart(2);
        bool inside = false;
        for (const auto& [begin, end] : spans) {
            if (digits >= begin && digits < end) inside = true;
        }
        if (inside) continue;
        // ".50" may be 0.50 as well as 50 after a stop: no amount rather than a wrong one.
        const qsizetype start = match.capturedStart(0);
        if (start > 0 && (text[start - 1] == u'.' || text[start - 1] == u',')) {
            return std::nullopt;
        }
        return Amount(match.capturedLength(1) > 0, match.captured(2), match.captured(3));
    }
    return std::nullopt;
}

std::optional<std::string> FindAmount(const QString& text, const QRegularExpression& pattern) {
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    QString group = match.captured(1);
    group.remove(QRegularExpression(QStringLiteral("[\\s\\x{00a0}\\x{2009}\\x{202f}]")));
    static const QRegularExpression number(
        QStringLiteral("\\A([-\\x{2212}]?)([0-9]+)(?:[.,]([0-9]+))?\\z"));
    const QRegularExpressionMatch amount = number.match(group);
    if (!amount.hasMatch()) return std::nullopt;
    return Amount(amount.capturedLength(1) > 0, amount.captured(2), amount.captured(3));
}

QRegularExpression AmountPattern(const QString& pattern) {
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

std::optional<std::string> FindDate(const QString& text) {
    auto matches = DateShape().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString yearText = match.captured(4);
        // dd/mm/yy is not a form the replies use; 12/05/24 is as likely a fraction or a code.
        if (match.captured(2) == u"/" && yearText.size() != 4) continue;
        const int day = match.captured(1).toInt();
        const int month = match.captured(3).toInt();
        const int year = yearText.size() == 2 ? 2000 + yearText.toInt() : yearText.toInt();
        if (!IsValidDate(year, month, day)) continue;
        char date[48];
        std::snprintf(date, sizeof date, "%02d.%02d.%04d", day, month, year);
        return std::string(date);
    }
    return std::nullopt;
}

QString OneLine(const QString& text, std::size_t limit) {
    QString blanked = text;
    for (QChar& c : blanked) {
        if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
    }
    // Only the blanks go at the ends: what else is there is shown escaped.
    qsizetype begin = 0;
    qsizetype end = blanked.size();
    while (begin < end && blanked[begin] == u' ') ++begin;
    while (end > begin && blanked[end - 1] == u' ') --end;
    return QString::fromStdString(
        ledgerix::OneLine(blanked.sliced(begin, end - begin).toStdString(), limit));
}

}  // namespace ledgerix::ussd
