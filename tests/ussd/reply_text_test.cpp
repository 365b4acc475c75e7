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

std::optional<QString> Decode(const QString& reply) {
    QString problem;
    const std::optional<QString> text = DecodeReply(reply, problem);
    EXPECT_EQ(text.has_value(), problem.isEmpty()) << reply.toStdString();
    return text;
}

TEST(DecodeReply, UcsTwoHexIsDecodedAndPlainTextStaysAsItIs) {
    const QString russian = QStringLiteral("Баланс: 42,10 р. до 05.03.27");
    EXPECT_EQ(Decode(Hex(russian)), russian);
    EXPECT_EQ(Decode(Hex(russian).toLower()), russian);
    EXPECT_EQ(Decode(Hex(QStringLiteral("Balance 7 EUR"))), QStringLiteral("Balance 7 EUR"));
    EXPECT_EQ(Decode(QStringLiteral("004100420043")), QStringLiteral("ABC"));

    const struct {
        const char* reply;
        const char* text;
        const char* why;
    } decoded[] = {
        {"00310032002C00330034", "12,34", "a bare amount"},
        {"00310032002c00330034", "12,34", "in lower case"},
        {"0031003200330034", "1234", "digits alone, of digits alone"},
        {"0041", "A", "one character"},
        {" 04110430\n", "Ба", "blanks around it"},
        {"D83DDE000020003500200440002E", "😀 5 р.", "a surrogate pair"},
    };
    for (const auto& c : decoded) {
        const QString reply = QString::fromUtf8(c.reply);
        EXPECT_EQ(Decode(reply), QString::fromUtf8(c.text)) << c.why;
    }

    const struct {
        const char* reply;
        const char* why;
    } kept[] = {
        {"12345678", "digits alone decode to CJK: a plain reply of digits"},
        {"1234", "U+1234 is Ethiopic: a plain reply of digits"},
        {"1234567", "not starting with 0, and no hex letter"},
        {"Баланс 10 р", "not hex at all"},
        {"0041 0042", "hex digits with a blank between"},
        {"0ab", "fewer than four"},
        {"", "empty"},
    };
    for (const auto& c : kept) {
        const QString reply = QString::fromUtf8(c.reply);
        EXPECT_EQ(Decode(reply), reply) << c.why;
    }
}

// Every way hex can fail to be UCS-2, in both cases of hex letters: refused with the reason,
// so that none of its digits reaches the amount finder.
TEST(DecodeReply, HexThatIsNotCleanUcsTwoIsRefused) {
    const struct {
        const char* reply;
        const char* problem;
    } cases[] = {
        {"04110430043", "11 hex digits are not whole characters of four"},  // odd length
        {"0411043004", "10 hex digits are not whole characters of four"},
        {"041104300", "9 hex digits are not whole characters of four"},
        {"00310032002C0033003", "19 hex digits"},
        {"D800004100420043", "a lone surrogate U+d800 at character 1"},
        {"00410042DBFF", "a lone surrogate U+dbff at character 3"},  // high, at the end
        {"0041DC000042", "a lone surrogate U+dc00 at character 2"},  // low, alone
        {"DFFFD8000041", "a lone surrogate U+dfff at character 1"},  // a pair the wrong way
        {"0000", "the control character U+0000 at character 1"},
        {"041100000430", "the control character U+0000 at character 2"},
        {"0041001B005B0032004A", "the control character U+001b at character 2"},
        {"0041009B", "the control character U+009b at character 2"},
        {"FFFF0041", "the non-character U+ffff at character 1"},
        {"00410042FFFE", "the non-character U+fffe at character 3"},
        {"0031FDD0", "the non-character U+fdd0 at character 2"},
        {"0031003200330034000", "19 hex digits"},  // hex of digits alone
        {"00000031", "the control character U+0000 at character 1"},
    };
    for (const auto& c : cases) {
        for (const bool lower : {false, true}) {
            const QString reply =
                lower ? QString::fromLatin1(c.reply).toLower() : QString::fromLatin1(c.reply);
            QString problem;
            EXPECT_EQ(DecodeReply(reply, problem), std::nullopt) << reply.toStdString();
            EXPECT_TRUE(problem.startsWith(QString::fromLatin1(c.problem)))
                << reply.toStdString() << ": " << problem.toStdString();
        }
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
        // A mark right before the first amount: 0.50 with its zero left out, or 50 after a
        // stop; neither is guessed.
        {".50 р.", std::nullopt},
        {"Баланс:.50", std::nullopt},
        {"Баланс:-.50", std::nullopt},
        {"Баланс,50 р", std::nullopt},
        {"Баланс 0.50", "0.50"},
        {"Баланс 1.50. Бонус .30", "1.50"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindAmount(QString::fromUtf8(c.reply)), c.amount) << c.reply;
    }
}

// Replies as operators write them. An amount is read only when it can be read one way: a
// reply that could mean two balances writes nothing, and says why.
TEST(ReadAmount, RepliesAsOperatorsWriteThemOrNothingWhenTheAmountIsUncertain) {
    const struct {
        const char* reply;
        std::optional<std::string> amount;
        const char* why;  // a part of the reason when there is no amount; "" for no number at all
    } cases[] = {
        // Digits grouped by three with a blank, a no-break space, a thin space.
        {"Баланс: 1 234,56 руб.", "1234.56", ""},
        {"Баланс: 1\u00a0234,56 руб.", "1234.56", ""},
        {"Баланс: 1\u2009234,56 руб.", "1234.56", ""},
        {"Баланс: 1\u202f234\u202f567 руб.", "1234567", ""},
        {"Баланс -12 345.10", "-12345.10", ""},
        {"Баланс 100 01.02.2027", "100", ""},  // a date after the amount is no group
        // Roubles and kopecks in words.
        {"15 руб. 40 коп.", "15.40", ""},
        {"Баланс: 15 руб 5 коп", "15.05", ""},
        {"Баланс 15 р. 40 коп.", "15.40", ""},
        {"Остаток 1 234 рубля 99 копеек", "1234.99", ""},
        {"Баланс -3 руб. 20 коп.", "-3.20", ""},
        {"Баланс: 40 коп.", "0.40", ""},
        {"Баланс 15 р 40 коп", "15.40", ""},
        {"Баланс 1 рубль 1 копейка", "1.01", ""},
        {"Баланс 2 рубля 3 копейки", "2.03", ""},
        {"15 рубрика 40 копилок", std::nullopt, "2 numbers"},  // no money words
        // The word that names the balance comes before any other number.
        {"Подключите 5 ГБ за 100 руб! Баланс: 87,50", "87.50", ""},
        {"Бонусы: 300. ОСТАТОК: 12,00 р.", "12.00", ""},
        {"Остаток пакета: 5 ГБ. Баланс: 87,50 р.", "87.50", ""},  // "Баланс" first
        {"Баланс: 87,50 р. Остаток пакета: 5 ГБ", "87.50", ""},
        {"Tariff 3 GB. Your balance is 4.75 EUR", "4.75", ""},
        {"Акция 2 дня! Баланс на 01.02.2027: 50 р.", "50", ""},
        {"До 1.2.2027 ваш баланс 7 р.", "7", ""},
        {"Пополнить: *102#. Остаток 9 р.", "9", ""},
        // One number alone needs no word.
        {"Итого 42,10 р.", "42.10", ""},
        {"42,10 р. доступно до 01.02.2027", "42.10", ""},
        {"42,10 р. Пополнить: *102#", "42.10", ""},  // the digits of a code are no number
        // Uncertain: nothing, and why.
        {"Подключите 5 ГБ за 100 руб!", std::nullopt, "2 numbers"},
        {"5 ГБ и 100 минут, 87,50 руб", std::nullopt, "3 numbers"},
        {"Баланс: 1 23,45 руб.", std::nullopt, "groups of three"},
        {"Баланс: 1234 567 руб.", std::nullopt, "groups of three"},
        {"Баланс: 1 2345 руб.", std::nullopt, "groups of three"},
        {"Баланс 1,234.56", std::nullopt, "more than one way"},
        {"Баланс 15 руб. 140 коп.", std::nullopt, "kopecks"},
        {"Баланс 15,50 руб. 40 коп.", std::nullopt, "kopecks"},
        {"Баланс:.50", std::nullopt, "0.50"},
        // What is left of a package is no balance.
        {"Остаток пакета: 5 ГБ", std::nullopt, "package"},
        {"Остаток: 300 мин до 01.02.2027", std::nullopt, "package"},
        {"Остаток трафика 1,5 Гб", std::nullopt, "package"},
        {"Remaining: 20 SMS", std::nullopt, "package"},
        {"Остаток: 5 ГБ. На счете 87,50 р.", std::nullopt, "2 numbers"},
        // No number at all.
        {"Сервис недоступен", std::nullopt, ""},
        {"Баланс недоступен до 01.02.2027", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const AmountReading reading = ReadAmount(QString::fromUtf8(c.reply));
        EXPECT_EQ(reading.amount, c.amount) << c.reply;
        EXPECT_EQ(FindAmount(QString::fromUtf8(c.reply)), c.amount) << c.reply;
        if (c.amount) {
            EXPECT_TRUE(reading.problem.isEmpty()) << c.reply;
        } else if (*c.why == '\0') {
            EXPECT_TRUE(reading.problem.isEmpty())
                << c.reply << ": " << reading.problem.toStdString();
        } else {
            EXPECT_TRUE(reading.problem.contains(QString::fromUtf8(c.why)))
                << c.reply << ": " << reading.problem.toStdString();
        }
    }
}

// The reading of one reply: its amount, or none with a part of the reason.
void ExpectReading(const char* reply, const std::optional<std::string>& amount, const char* why) {
    const AmountReading reading = ReadAmount(QString::fromUtf8(reply));
    EXPECT_EQ(reading.amount, amount) << reply << ": " << reading.problem.toStdString();
    if (amount) {
        EXPECT_TRUE(reading.problem.isEmpty()) << reply << ": " << reading.problem.toStdString();
    } else {
        EXPECT_TRUE(reading.problem.contains(QString::fromUtf8(why)))
            << reply << ": " << reading.problem.toStdString();
    }
}

// A sign written as a word is the sign; a mark that may be a minus as well as a dash, or a
// debt with no sign, writes nothing: a wrong sign would show a false debit or top-up.
TEST(ReadAmount, TheSignInWordsOrMarksAndNothingWhereItCannotBeTold) {
    const struct {
        const char* reply;
        std::optional<std::string> amount;
        const char* why;  // a part of the reason when there is no amount
    } cases[] = {
        {"Баланс: минус 12,34 р.", "-12.34", ""},
        {"БАЛАНС: МИНУС 12,34 Р.", "-12.34", ""},
        {"Balance: minus 5.00 EUR", "-5.00", ""},
        {"Баланс минус\u00a01 234,56 руб.", "-1234.56", ""},
        {"Баланс минус 3 руб. 20 коп.", "-3.20", ""},
        {"Баланс: минус 40 коп.", "-0.40", ""},
        {"Баланс: -12,34 р.", "-12.34", ""},
        {"Задолженность: -150 р.", "-150", ""},  // a debt with its sign written
        // "минус" names its own number only.
        {"Минус 5 р. за услугу. Баланс 100 р.", "100", ""},
        {"Баланс 100 р., списано минус 5 р.", "100", ""},
        {"Подминус 7 р.", "7", ""},  // no word of its own
        // A dash between words is none ("Итого - 5 р." too, above).
        {"Баланс \u2014 12,34 р.", "12.34", ""},
        {"Баланс \u2013 12,34 р.", "12.34", ""},
        // Uncertain: nothing, and why.
        {"Баланс: минус -12,34 р.", std::nullopt, "a minus in words and a mark"},
        {"Баланс \u201312,34 р.", std::nullopt, "the sign of \"\u201312,34\" cannot be told"},
        {"Баланс \u201412,34 р.", std::nullopt, "cannot be told"},
        {"Баланс: - 12,34 р.", std::nullopt, "the sign of \"- 12,34\" cannot be told"},
        {"Баланс \u2212 12,34 р.", std::nullopt, "cannot be told"},
        {"Задолженность 150 р.", std::nullopt, "it may be 150 as well as -150"},
        {"Ваш долг: 150 р.", std::nullopt, "names a debt"},
        {"Заборгованість 25 грн", std::nullopt, "names a debt"},
    };
    for (const auto& c : cases) ExpectReading(c.reply, c.amount, c.why);
}

// Replies of operators outside Russia: the balance word in Latin letters, in Ukrainian or
// Uzbek, any currency after the amount, and bonuses beside it. The amount that the balance
// word names is the balance; one named as a bonus never is.
TEST(ReadAmount, TheBalanceWordsOfOtherCountriesAndNeverABonus) {
    const struct {
        const char* reply;
        std::optional<std::string> amount;
        const char* why;  // a part of the reason when there is no amount
    } cases[] = {
        // Ukraine.
        {"Balans: 25.50 hrn. Bonus: 10 hrn", "25.50", ""},
        {"Na rahunku: 50.00 grn. Bonusy: 5 grn", "50.00", ""},
        {"Залишок на рахунку: 25,50 грн. Бонуси: 10 грн", "25.50", ""},
        {"Основний рахунок: 25.50 грн, бонусний рахунок: 10 грн", "25.50", ""},
        {"Бонусний рахунок: 10 грн. Основний рахунок: 25.50 грн", "25.50", ""},
        {"Залишок 25 грн 50 коп, бонус 3 грн", "25.50", ""},
        {"25 грн. 50 коп.", "25.50", ""},
        {"Balance: 12.34 UAH; bonus 5 UAH", "12.34", ""},
        {"Bonus balance: 5 UAH. Balance: 12.34 UAH", "12.34", ""},
        // Kazakhstan, Kyrgyzstan, Belarus, Uzbekistan.
        {"Ваш баланс 1 500,00 тг. Бонус: 200 тг", "1500.00", ""},
        {"Бонусы 200 \u20b8. Баланс: 1500 \u20b8", "1500", ""},
        {"Balance 1500.00 KZT, bonus 300 KZT", "1500.00", ""},
        {"Сиздин балансыңыз: 150,50 сом. Бонустук баланс 20 сом", "150.50", ""},
        {"Баланс: 10,50 BYN. Бонусов: 3", "10.50", ""},
        {"Balansingiz: 15 000 so'm. Bonus: 2 000 so'm", "15000", ""},
        {"Hisobingizda 15 000 so'm, bonus 2 000 so'm", "15000", ""},
        {"Bonuslar 2 000 сўм. Ҳисобингизда 15 000 сўм", "15000", ""},
        // A bonus word named and then a clause of its own.
        {"Бонусы начислены! Баланс 100 р.", "100", ""},
        {"Баланс: 100 р., бонусов 50", "100", ""},
        // A bonus is never the balance.
        {"Бонус 50 грн", std::nullopt, "is named as a bonus"},
        {"Бонусный баланс: 50 р.", std::nullopt, "is named as a bonus"},
        {"Баланс: 30 бонусов", std::nullopt, "is named as a bonus"},
        {"Баланс: 300 баллов", std::nullopt, "is named as a bonus"},
        {"Bonus balance 5 UAH, 12 UAH", std::nullopt,
         "2 numbers in it, and \"balance\" names 5, a bonus"},
        {"Залишок: 500 МБ, бонус 10 грн", std::nullopt,
         "2 numbers in it, and \"Залишок\" names 500, what is left of a package"},
        {"Бонусы: 30, 100 р.", std::nullopt, "2 numbers in it and no word"},
    };
    for (const auto& c : cases) ExpectReading(c.reply, c.amount, c.why);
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
        {"до 1.2.2027", "01.02.2027"},                   // a day and a month of one digit
        {"до 1.02.2027", "01.02.2027"},
        {"до 28/2/2027", "28.02.2027"},
        {"до 31.4.2027 или 1.5.2027", "01.05.2027"},
        {"Баланс 1.5 р.", std::nullopt},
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

TEST(OneLine, WhatElseCouldBreakOrTurnTheLineIsEscapedAndALongTextCut) {
    const struct {
        QString text;
        std::size_t limit;
        QString line;
    } cases[] = {
        {QStringLiteral("\tБаланс\x1b[H 5\u2028"), kQuoteBytes,
         QStringLiteral("Баланс\\x1b[H 5\\u2028")},
        {QStringLiteral("\u0085a\u009bb\u202ec\u2066"), kQuoteBytes,
         QStringLiteral("\\u0085a\\u009bb\\u202ec\\u2066")},
        {QString(100000, u'ж'), kQuoteBytes,
         QString(kQuoteBytes / 2, u'ж') + QStringLiteral("... (200000 bytes in all)")},
        {QStringLiteral("Баланс"), 5, QStringLiteral("Ба... (12 bytes in all)")},
    };
    for (const auto& c : cases) EXPECT_EQ(OneLine(c.text, c.limit), c.line) << c.line.toStdString();
}

}  // namespace
}  // namespace ledgerix::ussd
