/*
 * Checks LinuxCodePage, which converts between a named 8-bit or multibyte character set and
 * UTF-16. The tests build a page by its set's name and compare ToUtf16 and FromUtf16 with literal
 * expected texts. Bytes that cannot be decoded must come out as U+FFFD, while characters that
 * cannot be encoded must come out as a question mark, so neither direction drops or refuses text.
 * The pages are const and no state passes between tests.
 */
#include "platform/linux/linux_codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace ledgerix {
namespace {

TEST(LinuxCodePage, Utf8TextRoundTrips) {
    const LinuxCodePage page("UTF-8");
    // The explicit length 10 keeps the embedded NUL and the six letters after it; built from the
    // bare literal, the string would end at "nul".
    const std::string texts[] = {
        "",
        "plain ascii \\path\\to\\log.txt",
        "нет данных",
        "Баланс: 12,50 руб",
        "\xF0\x9F\x92\xB0 four bytes",  // U+1F4B0, a surrogate pair in UTF-16
        std::string("nul\0inside", 10),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(page.FromUtf16(page.ToUtf16(text)), text);
    }
    EXPECT_EQ(page.ToUtf16("нет"), u"нет");
    EXPECT_EQ(page.ToUtf16("\xF0\x9F\x92\xB0"), u"\U0001F4B0");
    EXPECT_EQ(page.FromUtf16(u"руб"), "руб");
}

// The count of marks follows the bytes, not the broken sequences: the cut-short pair E2 82 gives
// two U+FFFD, and an encoded surrogate of three bytes gives three. Valid text on either side must
// survive.
TEST(LinuxCodePage, EachBadByteBecomesOneReplacementCharacter) {
    const LinuxCodePage page("UTF-8");
    struct Case {
        std::string bytes;
        std::u16string expected;
    };
    // Literals are split after a hex escape where a hex digit follows, since "\xFFb" would be read
    // as one oversized escape.
    const Case cases[] = {
        {"\xFF", u"\uFFFD"},
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\x80\x80", u"\uFFFD\uFFFD"},    // stray continuation bytes
        {"\xD0", u"\uFFFD"},              // cut short at the end
        {"x\xE2\x82", u"x\uFFFD\uFFFD"},  // cut short, two bytes
        {"\xD0"
         "a",
         u"\uFFFDa"},                                       // lead byte without its tail
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong "/"
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"ok\xFE\xFF"
         "да",
         u"ok\uFFFD\uFFFDда"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(page.ToUtf16(c.bytes), c.expected);
    }
}

// One question mark stands for one unpaired unit. After a lone high surrogate the next unit must
// be looked at afresh: D83D D83D DCB0 gives "?" and then the whole character.
TEST(LinuxCodePage, LoneSurrogatesBecomeQuestionMarks) {
    const LinuxCodePage page("UTF-8");
    struct Case {
        std::u16string units;
        std::string expected;
    };
    const Case cases[] = {
        {u"\xD800", "?"},
        {u"\xDC00", "?"},
        {std::u16string(u"a") + char16_t(0xD83D) + u"b", "a?b"},              // high, no low
        {std::u16string(u"a") + char16_t(0xDCB0) + char16_t(0xD83D), "a??"},  // reversed pair
        {std::u16string(1, char16_t(0xD83D)) + char16_t(0xD83D) + char16_t(0xDCB0),
         "?\xF0\x9F\x92\xB0"},  // a lone high, then a good pair
        {std::u16string(u"д") + char16_t(0xDFFF), "д?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(page.FromUtf16(c.units), c.expected) << testing::PrintToString(c.expected);
    }
}

TEST(LinuxCodePage, EightBitSetsConvertAndMarkWhatTheyCannotHold) {
    const LinuxCodePage page("CP1251");
    EXPECT_EQ(page.ToUtf16("\xED\xE5\xF2"), u"нет");
    EXPECT_EQ(page.FromUtf16(u"нет данных"), "\xED\xE5\xF2 \xE4\xE0\xED\xED\xFB\xF5");
    // Neither a CJK character nor one beyond the basic plane fits: one "?" each.
    EXPECT_EQ(page.FromUtf16(u"a\u4E2Db\U0001F4B0c"), "a?b?c");
    // In CP1251 every byte but 0x98 is a character.
    EXPECT_EQ(page.ToUtf16("a\x98"
                           "b"),
              u"a\uFFFDb");
}

TEST(LinuxCodePage, AsciiOfTheCLocaleIsWidenedToUtf8) {
    const LinuxCodePage page("ANSI_X3.4-1968");
    EXPECT_EQ(page.Charset(), "UTF-8");
    EXPECT_EQ(page.FromUtf16(u"руб"), "руб");
}

// Bytes above ASCII are marked one by one, so the two UTF-8 bytes of "д" give two U+FFFD. Going
// back, a surrogate pair counts as one character and gives a single "?".
TEST(LinuxCodePage, AnUnknownSetKeepsAsciiAndMarksTheRest) {
    const LinuxCodePage page("NO-SUCH-CHARSET-42");
    EXPECT_EQ(page.ToUtf16("ab\xD0\xB4"), u"ab\uFFFD\uFFFD");
    EXPECT_EQ(page.FromUtf16(u"abд\U0001F4B0"), "ab??");
}

TEST(LinuxCodePage, LongTextsConvertWhole) {
    const LinuxCodePage page("UTF-8");
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "д\xFFz\xF0\x9F\x92\xB0";
    const std::u16string wide = page.ToUtf16(text);
    // One round is five UTF-16 units: one each for "д", the bad byte and "z", and two for the
    // surrogate pair.
    EXPECT_EQ(wide.size(), 5000u * 5u);
    std::string expected;
    for (int i = 0; i < 5000; ++i) expected += "д\xEF\xBF\xBDz\xF0\x9F\x92\xB0";
    EXPECT_EQ(page.FromUtf16(wide), expected);
}

}  // namespace
}  // namespace ledgerix
