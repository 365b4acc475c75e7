// The reply's text: UCS-2 hex, the amount, the payment date.
#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <string>

#include "reply_text.h"

namespace ledgerix::ussd {
namespace {

QString Hex(const QString& text) {
    QString hex;
    for (const QChar c : text) hex += QStringLiteral("%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    return hex.toUpper();
}

TEST(DecodeReply, UcsTwoHexIsDecodedAndPlainTextStaysAsItIs) {
    const QString russian = QStringLiteral("Баланс: 42,10 р. до 05.03.27");
    EXPECT_EQ(DecodeReply(Hex(russian)), russian);
    EXPECT_EQ(DecodeReply(Hex(russian).toLower()), russian);
    EXPECT_EQ(DecodeReply(Hex(QStringLiteral("Balance 7 EUR"))), QStringLiteral("Balance 7 EUR"));
    EXPECT_EQ(DecodeReply(QStringLiteral("004100420043")), QStringLiteral("ABC"));

    const struct {
        const char* reply;
        const char* why;
    } kept[] = {
        {"12345678", "digits alone decode to CJK: a plain reply of digits"},
        {"0041", "one character is too short to tell"},
        {"00410042004", "not whole groups of four"},
        {"0041000700420043", "a control character is not text"},
        {"D800004100420043", "a lone surrogate is not text"},
        {"Баланс 10 р", "not hex at all"},
        {"", "empty"},
    };
    for (const auto& c : kept) {
        const QString reply = QString::fromUtf8(c.reply);
        EXPECT_EQ(DecodeReply(reply), reply) << c.why;
    }
}

TEST(FindAmount, TheFirstAmountThatIsNotPartOfADateOrATime) {
    const struct {
        const char* reply;
        std::optional<std::string> amount;
    } cases[] = {
        {"Баланс: 123,45 р.", "123.45"},
        {"Ваш баланс -5.30 руб. Следующее списание 01.02.2027", "-5.30"},
        {"Баланс 100. Спасибо", "100"},
        {"На 01.02.2027 баланс 50,5 р.", "50.5"},
        {"На 13:45:10 баланс 7 р.", "7"},
        {"Баланс \u2212"
         "12,00 руб",
         "-12.00"},
        {"Баланс:-0,99", "-0.99"},
        {"Итого - 5 р.", "5"},  // a dash apart from the digits is no sign
        {"Сервис недоступен", std::nullopt},
        {"", std::nullopt},
        {"01.02.2027", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindAmount(QString::fromUtf8(c.reply)), c.amount) << c.reply;
    }
}

TEST(FindAmount, APatternTakesItsFirstGroupWithDigitGroupingAndACommaMark) {
    const QRegularExpression rest =
        AmountPattern(QStringLiteral("Остаток:?\\s*([-\\d\\s,.]+?)\\s*р"));
    const struct {
        const char* reply;
        std::optional<std::string> amount;
    } cases[] = {
        {"Бонусы 30. Остаток: 1 234,56 р.", "1234.56"},
        {"Бонусы 30. Остаток 1\u00a0234,56 р.", "1234.56"},
        {"Остаток -7 р", "-7"},
        {"Остаток 1,2,3 р", std::nullopt},  // not a number
        {"Бонусы 30", std::nullopt},        // no match: the default rule does not step in
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindAmount(QString::fromUtf8(c.reply), rest), c.amount) << c.reply;
    }
}

TEST(FindDate, TheFirstValidDateInAnyOfTheThreeFormsAsDdMmYyyy) {
    const struct {
        const char* reply;
        std::optional<std::string> date;
    } cases[] = {
        {"списание 01.02.2027", "01.02.2027"},
        {"оплатите до 28/02/2027.", "28.02.2027"},
        {"до 05.03.27", "05.03.2027"},
        {"до 31.02.2027 или 15.03.2027", "15.03.2027"},  // no 31 February
        {"код 05/03/27", std::nullopt},                  // dd/mm/yy is not a form
        {"1.02.2027", std::nullopt},
        {"123.45.2027", std::nullopt},
        {"01.02.20271", std::nullopt},
        {"Баланс 123,45", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindDate(QString::fromUtf8(c.reply)), c.date) << c.reply;
    }
}

TEST(OneLine, ControlCharactersBecomeBlanks) {
    EXPECT_EQ(OneLine(QStringLiteral("Баланс\r\n5 р.\n")), QStringLiteral("Баланс  5 р."));
}

}  // namespace
}  // namespace ledgerix::ussd
