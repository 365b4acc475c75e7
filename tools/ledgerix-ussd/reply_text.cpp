#include "reply_text.h"

#include <QStringList>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/datetime.h"
#include "core/one_line.h"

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
        QStringLiteral("(?<![0-9])([0-9]{1,2})([./])([0-9]{1,2})\\2([0-9]{4}|[0-9]{2})(?![0-9])"));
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

// A number in the reply that could be the balance.
struct Candidate {
    qsizetype start = 0;  // of its sign or first digit
    qsizetype end = 0;
    bool minus = false;
    QString whole;          // digits, grouping blanks taken out
    QString fraction;       // digits after the mark, or kopecks as two digits
    QString problem;        // why it cannot be read with certainty; empty when it can
    bool quantity = false;  // followed by a unit of a package ("5 ГБ", "300 мин"): no money
    bool bonus = false;  // named as a bonus ("Бонусы: 30", "30 бонусов"): never the balance
};

bool IsGroupBlank(QChar c) {
    return c == u' ' || c == u'\u00a0' || c == u'\u2009' || c == u'\u202f';
}

bool IsBlank(QChar c) {
    return IsGroupBlank(c) || c == u'\t';
}

bool IsDash(QChar c) {
    return c == u'-' || c == u'\u2212' || c == u'\u2013' || c == u'\u2014';
}

// The text with the digits of dates and times of day blanked out: they are no amounts, and
// a date right after an amount ("100 01.02.2027") is no group of its digits.
QString WithoutDatesAndTimes(const QString& text) {
    QString masked = text;
    for (const auto& [begin, end] : NotAmounts(text)) {
        for (qsizetype i = begin; i < end; ++i) masked[i] = u'_';
    }
    return masked;
}

// Whole digits split into groups by blanks: one to three digits, then groups of exactly
// three. Anything else ("1 23", "1234 567") may be two numbers as well as one.
QString GroupProblem(const QStringList& groups) {
    if (groups.size() < 2) return {};
    bool thousands = groups.front().size() <= 3;
    for (qsizetype i = 1; i < groups.size(); ++i) thousands = thousands && groups[i].size() == 3;
    if (thousands) return {};
    return QStringLiteral("the digits \"%1\" are split by blanks, but not in groups of three")
        .arg(groups.join(u' '));
}

// Whether the word `word` (lower case) ends the text at `end`, a whole word.
bool WordEndsAt(const QString& text, qsizetype end, QStringView word) {
    const qsizetype begin = end - word.size();
    if (begin < 0) return false;
    if (begin > 0 && text[begin - 1].isLetterOrNumber()) return false;
    return QStringView(text).sliced(begin, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// The sign of a number: a "-" or U+2212 right before its digits (`minus` already), or the
// word "минус" before it. A mark that may be a minus as well as a dash gives a problem that
// says so instead: an en or em dash right before the digits, or a dash apart from them that
// cannot be a dash between words (the minus sign U+2212 itself, or one after a colon, whose
// words are parted already). A dash apart from the digits between words ("Итого - 5 р.") is
// no sign.
QString ReadSign(const QString& text, qsizetype signStart, qsizetype digits, qsizetype end,
                 bool& minus) {
    const auto quote = [&](qsizetype from) {
        return QStringLiteral("the sign of \"%1\" cannot be told: ")
            .arg(text.mid(from, end - from));
    };
    qsizetype before = signStart;
    while (before > 0 && IsBlank(text[before - 1])) --before;
    for (const QStringView word : {QStringView(u"минус"), QStringView(u"minus")}) {
        if (!WordEndsAt(text, before, word)) continue;
        if (minus) {
            return quote(before - word.size()) + QStringLiteral("a minus in words and a mark");
        }
        minus = true;
        return {};
    }
    if (minus) return {};
    // An en or em dash right before the digits: a minus set as a dash, or a dash.
    if (signStart == digits && digits > 0 &&
        (text[digits - 1] == u'\u2013' || text[digits - 1] == u'\u2014')) {
        return quote(digits - 1) + QStringLiteral("the dash right before it may be a minus");
    }
    if (before < signStart && before > 0 && IsDash(text[before - 1])) {
        qsizetype mark = before - 1;
        while (mark > 0 && IsBlank(text[mark - 1])) --mark;
        const bool parted = mark > 0 && (text[mark - 1] == u':' || text[mark - 1] == u'=');
        if (text[before - 1] == u'\u2212' || parted) {
            return quote(before - 1) + QStringLiteral("the mark before it may be a minus");
        }
    }
    return {};
}

// Where the clause that holds `at` begins, no earlier than `from`: after the last stop,
// exclamation or question mark, semicolon or line end ("Бонусы начислены! Баланс 100").
qsizetype ClauseStart(const QString& text, qsizetype from, qsizetype at) {
    for (qsizetype i = at; i > from; --i) {
        const QChar c = text[i - 1];
        if (c == u'.' || c == u'!' || c == u'?' || c == u';' || c == u'\n' || c == u'\r') return i;
    }
    return from;
}

// A pattern for the words of a reply: in any case, and knowing Cyrillic letters as \w.
QRegularExpression WordPattern(const QString& pattern) {
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
}

// Bonuses, in the clause before a number or right after it: "Бонусы: 30", "Бонусный
// баланс 30", "30 бонусов", "bonus 30".
const QRegularExpression& BonusWord() {
    static const QRegularExpression word =
        WordPattern(QStringLiteral("(?<!\\w)(?:бонус\\w*|bonus\\w*)"));
    return word;
}

// A debt names a balance below zero with no sign written: "Задолженность 150 р.".
const QRegularExpression& DebtWord() {
    static const QRegularExpression word = WordPattern(
        QStringLiteral("(?<!\\w)(?:задолженност\\w*|долг(?:а|у|ом)?|заборгован\\w*|борг(?:у|ом)?|"
                       "debt)(?!\\w)"));
    return word;
}

// The whole digits, split into their groups at the blanks.
QStringList DigitGroups(const QString& digits) {
    QStringList groups;
    QString group;
    for (const QChar c : digits) {
        if (IsGroupBlank(c)) {
            groups.append(group);
            group.clear();
        } else {
            group.append(c);
        }
    }
    groups.append(group);
    return groups;
}

// The number that `match` found in the masked text, with what makes it uncertain; none for
// the digits of a USSD code ("*102#").
std::optional<Candidate> ReadNumber(const QRegularExpressionMatch& match, const QString& masked) {
    // What is left of a package is counted in its own units, never in money.
    static const QRegularExpression unit =
        WordPattern(QStringLiteral("\\G\\s*(?:[гмкт]б|[gmkt]b|мин(?:ут[аы]?)?|min(?:utes?)?|sms|"
                                   "смс|шт|%)(?!\\w)"));
    Candidate candidate;
    candidate.start = match.capturedStart(0);
    candidate.end = match.capturedEnd(0);
    candidate.minus = match.capturedLength(1) > 0;
    const QStringList groups = DigitGroups(match.captured(2));
    candidate.whole = groups.join(QString());
    candidate.fraction = match.captured(3);
    candidate.problem = GroupProblem(groups);
    candidate.quantity = unit.match(masked, candidate.end).hasMatch();
    const qsizetype digits = match.capturedStart(2);
    if (digits > 0 && (masked[digits - 1] == u'*' || masked[digits - 1] == u'#')) return {};
    if (candidate.end < masked.size() && masked[candidate.end] == u'#') return {};
    // ".50" may be 0.50 as well as 50 after a stop: no amount rather than a wrong one.
    if (candidate.start > 0 &&
        (masked[candidate.start - 1] == u'.' || masked[candidate.start - 1] == u',')) {
        candidate.problem =
            QStringLiteral(
                "a mark stands right before %1: it may be 0.%1 as well as %1 after a stop")
                .arg(match.captured(0));
    }
    // "1,234.56" or "1.234.567": thousands marked with a stop or a comma, or two numbers.
    if (candidate.end + 1 < masked.size() &&
        (masked[candidate.end] == u'.' || masked[candidate.end] == u',') &&
        masked[candidate.end + 1].isDigit()) {
        candidate.problem =
            QStringLiteral("\"%1\" can be read more than one way")
                .arg(masked.mid(candidate.start, candidate.end - candidate.start + 2));
    }
    const QString sign = ReadSign(masked, candidate.start, digits, candidate.end, candidate.minus);
    if (candidate.problem.isEmpty()) candidate.problem = sign;
    return candidate;
}

// Every number of the masked text, in order.
std::vector<Candidate> Numbers(const QString& masked) {
    static const QRegularExpression number(
        QStringLiteral("(?<![0-9])([-\\x{2212}]?)([0-9]+(?:[ "
                       "\\x{00a0}\\x{2009}\\x{202f}][0-9]+)*)(?:[.,]([0-9]+))?"));
    std::vector<Candidate> found;
    auto matches = number.globalMatch(masked);
    while (matches.hasNext()) {
        if (auto candidate = ReadNumber(matches.next(), masked)) found.push_back(*candidate);
    }
    return found;
}

// `kopecks` taken as the fraction of `roubleSide`, which then ends where they do; or why they
// cannot be.
void TakeKopecks(Candidate& roubleSide, const Candidate& kopecks, const QString& masked) {
    if (!kopecks.problem.isEmpty()) {
        roubleSide.problem = kopecks.problem;
    } else if (kopecks.minus || !kopecks.fraction.isEmpty() || kopecks.whole.size() > 2) {
        roubleSide.problem = QStringLiteral("\"%1\" are no kopecks (0 to 99)")
                                 .arg(masked.mid(kopecks.start, kopecks.end - kopecks.start));
    } else if (!roubleSide.fraction.isEmpty()) {
        roubleSide.problem =
            QStringLiteral("kopecks in words follow an amount with a fraction already (%1)")
                .arg(masked.mid(roubleSide.start, kopecks.end - roubleSide.start));
    } else {
        roubleSide.fraction = kopecks.whole.rightJustified(2, u'0');
    }
    roubleSide.end = kopecks.end;
}

// Kopecks: after roubles in words they are the roubles' fraction, alone they are 0.NN.
std::vector<Candidate> WithKopecks(const std::vector<Candidate>& found, const QString& masked) {
    static const QRegularExpression roubles = WordPattern(
        QStringLiteral("\\G\\s*(?:руб(?:лей|ля|ль)?|р|грн|гривень|гривні|гривня|hrn|grn)(?!\\w)"
                       "\\.?\\s*"));
    static const QRegularExpression kopecks = WordPattern(
        QStringLiteral("\\G\\s*(?:коп(?:еек|ейки|ейка|ейку|ійок|ійки|ійка|ійку)?|kop)(?!\\w)"));
    const auto kopecksAfter = [&](const Candidate& c) {
        return kopecks.match(masked, c.end).hasMatch();
    };
    std::vector<Candidate> merged;
    for (std::size_t i = 0; i < found.size(); ++i) {
        Candidate candidate = found[i];
        const QRegularExpressionMatch rouble = roubles.match(masked, candidate.end);
        if (i + 1 < found.size() && rouble.hasMatch() &&
            rouble.capturedEnd() == found[i + 1].start && kopecksAfter(found[i + 1])) {
            TakeKopecks(candidate, found[i + 1], masked);
            ++i;
        } else if (kopecksAfter(candidate)) {
            // Kopecks alone keep their sign: "минус 40 коп." is -0.40.
            Candidate roubleSide = candidate;
            roubleSide.whole = QStringLiteral("0");
            roubleSide.fraction.clear();
            roubleSide.problem.clear();
            Candidate kopecksAlone = candidate;
            kopecksAlone.minus = false;
            TakeKopecks(roubleSide, kopecksAlone, masked);
            candidate = roubleSide;
        }
        merged.push_back(candidate);
    }
    return merged;
}

// What names each number: a bonus in the clause before it (since the number before) or
// right after it; a debt in that clause.
void MarkNames(std::vector<Candidate>& candidates, const QString& masked) {
    static const QRegularExpression bonusAfter =
        WordPattern(QStringLiteral("\\G\\s*(?:бонус\\w*|bonus\\w*|балл(?:ов|а)?)(?!\\w)"));
    qsizetype previousEnd = 0;
    for (Candidate& candidate : candidates) {
        const qsizetype clause = ClauseStart(masked, previousEnd, candidate.start);
        const QString label = masked.mid(clause, candidate.start - clause);
        previousEnd = candidate.end;
        candidate.bonus = BonusWord().match(label).hasMatch() ||
                          bonusAfter.match(masked, candidate.end).hasMatch();
        const QRegularExpressionMatch debt = DebtWord().match(label);
        if (debt.hasMatch() && !candidate.minus && candidate.problem.isEmpty()) {
            candidate.problem =
                QStringLiteral(
                    "\"%1\" names a debt with no sign written: it may be %2 as well "
                    "as -%2")
                    .arg(masked.mid(clause + debt.capturedStart(),
                                    candidate.end - clause - debt.capturedStart()),
                         masked.mid(candidate.start, candidate.end - candidate.start));
        }
    }
}

// The numbers of the text, each with what makes it uncertain. Roubles (or hryvnias)
// followed by kopecks in words ("15 руб. 40 коп.") are one number; digits of USSD codes
// ("*102#") are none.
std::vector<Candidate> Candidates(const QString& text) {
    const QString masked = WithoutDatesAndTimes(text);
    std::vector<Candidate> candidates = WithKopecks(Numbers(masked), masked);
    MarkNames(candidates, masked);
    return candidates;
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

AmountReading ReadAmount(const QString& text) {
    const std::vector<Candidate> candidates = Candidates(text);
    const Candidate* chosen = nullptr;
    // A word that names the balance: the first number after it is the balance, whatever
    // came before ("Подключите 5 ГБ за 100 руб! Баланс: 87,50") and whatever currency follows
    // it. The words of the balance ("Баланс", "Balans", the Ukrainian and Belarusian account
    // "Рахунок", the Uzbek "Hisob") go before those of what is left ("Остаток", "Залишок"),
    // which some replies use for what is left of a package as well. A word whose number is
    // counted in a package's units ("Остаток: 5 ГБ") or named as a bonus ("Бонусный баланс:
    // 30") names no balance: a later one may.
    static const QRegularExpression balance = WordPattern(
        QStringLiteral("(?<!\\w)(?:баланс\\w*|balans\\w*|balances?|рахун(?:ок|ку|ком|ак)|"
                       "rahun(?:ok|ku)|hisob\\w*|ҳисоб\\w*)(?!\\w)"));
    static const QRegularExpression rest = WordPattern(
        QStringLiteral("(?<!\\w)(?:остат(?:ок|ка|ку|ке|ком)|залиш(?:ок|ку|ком)|zalyshok)(?!\\w)"));
    QString unnamed;  // why the first word that names the balance named none
    const auto quote = [&](const Candidate& c) { return text.mid(c.start, c.end - c.start); };
    for (const QRegularExpression* naming : {&balance, &rest}) {
        auto words = naming->globalMatch(text);
        auto next = candidates.begin();
        while (chosen == nullptr && words.hasNext()) {
            const QRegularExpressionMatch word = words.next();
            while (next != candidates.end() && next->start < word.capturedEnd()) ++next;
            if (next == candidates.end()) break;
            if (next->quantity || next->bonus) {
                if (unnamed.isEmpty()) {
                    unnamed =
                        QStringLiteral("\"%1\" names %2, ").arg(word.captured(), quote(*next)) +
                        (next->bonus ? QStringLiteral("a bonus")
                                     : QStringLiteral("what is left of a package"));
                }
                continue;
            }
            chosen = &*next;
        }
        if (chosen != nullptr) break;
    }
    if (chosen == nullptr) {
        if (candidates.empty()) return {};
        if (candidates.size() > 1) {
            if (!unnamed.isEmpty()) {
                return {std::nullopt,
                        QStringLiteral("%1 numbers in it, and ").arg(candidates.size()) + unnamed};
            }
            return {std::nullopt,
                    QStringLiteral("%1 numbers in it and no word such as \"Баланс\" that "
                                   "names the balance")
                        .arg(candidates.size())};
        }
        chosen = &candidates.front();
        if (chosen->quantity) {
            return {std::nullopt,
                    QStringLiteral("its one number, \"%1\", counts what is left of a package, "
                                   "not money")
                        .arg(quote(*chosen))};
        }
        if (chosen->bonus) {
            return {std::nullopt,
                    QStringLiteral("its one number, \"%1\", is named as a bonus, which is never "
                                   "the balance")
                        .arg(quote(*chosen))};
        }
    }
    if (!chosen->problem.isEmpty()) return {std::nullopt, chosen->problem};
    return {Amount(chosen->minus, chosen->whole, chosen->fraction), {}};
}

std::optional<std::string> FindAmount(const QString& text) {
    return ReadAmount(text).amount;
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
