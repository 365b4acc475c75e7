// Reads arbitrary bytes as a modem's USSD reply the way ledgerix-ussd does (decoded from
// UCS-2 hex when it looks like hex, then the amount, the date, and the reply quoted in a
// message) and checks what must hold for every input: hex that is not decoded never goes
// on to the amount finder, an amount is one the log's reader takes, and a quote is one
// line of bounded length.

#include <QRegularExpression>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "balance_line.h"
#include "reply_text.h"

namespace {

using namespace ledgerix::ussd;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "ussd reply: %s\n", what);
        std::abort();
    }
}

bool AllHex(const QString& text) {
    for (const QChar c : text) {
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F')) {
            return false;
        }
    }
    return true;
}

void CheckAmount(const std::optional<std::string>& amount) {
    if (!amount) return;
    static const QRegularExpression form(QStringLiteral("\\A-?[0-9]+(\\.[0-9]+)?\\z"));
    Check(form.match(QString::fromStdString(*amount)).hasMatch(), "an amount of another form");
}

void CheckQuote(const QString& quote) {
    const std::string line = quote.toStdString();
    Check(line.size() <= 4 * kQuoteBytes + 64, "a quote longer than its bound");
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        Check(byte >= 0x20 && byte != 0x7f, "a control character in a quote");
    }
    for (const char16_t unit : {u'\u0085', u'\u009b', u'\u2028', u'\u2029', u'\u202e', u'\u2066'}) {
        Check(!quote.contains(QChar(unit)), "a line or direction control in a quote");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString reply =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString problem;
    const std::optional<QString> text = DecodeReply(reply, problem);
    Check(text.has_value() == problem.isEmpty(), "a refusal without a reason, or the reverse");
    CheckQuote(OneLine(reply));
    const QString digits = reply.trimmed();
    const bool looksHex =
        digits.size() >= 4 && AllHex(digits) &&
        (digits.front() == u'0' || digits.contains(QRegularExpression(QStringLiteral("[A-Fa-f]"))));
    if (!text) {
        Check(looksHex, "a reply refused that does not look like hex");
        return 0;
    }
    if (looksHex) {
        Check(text->size() <= digits.size() / 4, "hex digits passed on undecoded");
    } else {
        Check(*text == reply, "a plain reply changed");
    }
    const std::optional<std::string> amount = FindAmount(*text);
    CheckAmount(amount);
    static const QRegularExpression pattern =
        AmountPattern(QStringLiteral("(?:Остаток|Баланс):?\\s*([-\\d\\s,.]+?)\\s*р"));
    CheckAmount(FindAmount(*text, pattern));
    if (const auto date = FindDate(*text)) {
        static const QRegularExpression form(
            QStringLiteral("\\A[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}\\z"));
        Check(form.match(QString::fromStdString(*date)).hasMatch(), "a date of another form");
    }
    CheckQuote(OneLine(*text));
    if (amount && ReaderTakes(*amount)) {
        Check(amount->size() <= 255, "a balance longer than the reader takes");
    }
    return 0;
}
