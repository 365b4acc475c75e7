/*
 * Checks how number and time separators are derived from a locale's texts, first with the
 * conversion functions alone and then through LinuxLocale. LinuxLocale takes its values in Load()
 * from the C library's current locale, so a LocaleScope has to be alive at that moment. That
 * locale is shared by the whole process, and the scope's destructor restores the earlier one to
 * keep the tests independent.
 */
#include "platform/linux/linux_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace ledgerix {
namespace {

TEST(LocaleTexts, TimeSeparatorComesFromTheFormat) {
    struct Case {
        const char* format;
        char expected;
    };
    // The character right after the hour conversion decides, even behind a modifier or flag as in
    // %OH, %_H and %-I. Where there is none, or it is a space as in "%k h %M", the result is ':'.
    const Case cases[] = {
        {"%H:%M:%S", ':'},
        {"%T", ':'},
        {"%r", ':'},
        {"%H.%M.%S", '.'},
        {"%I:%M:%S %p", ':'},
        {"%p %I-%M", '-'},
        {"%k h %M", ':'},
        {"%OH.%OM", '.'},
        {"%_H/%M", '/'},
        {"%-I,%M", ','},
        {"", ':'},
        {"at %H", ':'},
        {"%H\xE6\x99\x82%M", ':'},  // a multi-byte character is no separator
        {"x.%H", ':'},              // only what follows a conversion counts
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeSeparatorFromFormat(c.format), c.expected) << c.format;
    }
}

TEST(LocaleTexts, NumberSeparators) {
    EXPECT_EQ(DecimalSeparatorFromText("."), '.');
    EXPECT_EQ(DecimalSeparatorFromText(","), ',');
    EXPECT_EQ(DecimalSeparatorFromText(""), '.');
    // The result is a single char, which cannot hold this two-byte text, so '.' is used.
    EXPECT_EQ(DecimalSeparatorFromText("\xD9\xAB"), '.');  // Arabic decimal separator

    struct Case {
        const char* text;
        char decimal;
        char expected;
    };
    // The result must differ from the decimal separator: "," with decimal ',' gives '.', and "."
    // with decimal '.' gives ','. Empty text is settled the same way. Multi-byte spaces become a
    // plain space and the curly apostrophe a plain one.
    const Case cases[] = {
        {",", '.', ','},
        {".", ',', '.'},
        {"", '.', ','},
        {"", ',', '.'},
        {"'", '.', '\''},
        {" ", ',', ' '},
        {"\xC2\xA0", ',', ' '},
        {"\xE2\x80\xAF", ',', ' '},
        {"\xE2\x80\x89", ',', ' '},
        {"\xE2\x80\x99", '.', '\''},
        {"\xD9\xAC", '.', ','},
        {",", ',', '.'},
        {".", '.', ','},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThousandSeparatorFromText(c.text, c.decimal), c.expected)
            << testing::PrintToString(std::string(c.text)) << " with decimal " << c.decimal;
    }
}

// Switches the C library's locale for one test and puts the previous one back.
class LocaleScope {
  public:
    explicit LocaleScope(const char* name) {
        // A null name only queries. The returned text may be overwritten by the next setlocale
        // call, so it is copied before the switch.
        saved_ = std::setlocale(LC_ALL, nullptr);
        // A locale that is not installed gives null and leaves the current one in place, so tests
        // check ok() before loading.
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool ok() const { return ok_; }

  private:
    std::string saved_;
    bool ok_ = false;
};

TEST(LinuxLocale, CLocale) {
    LocaleScope scope("C");
    ASSERT_TRUE(scope.ok());
    LinuxLocale locale;
    locale.Load();
    EXPECT_EQ(locale.DecimalSeparator(), '.');
    // The C locale has no thousands separator; the ',' is the fallback for empty text.
    EXPECT_EQ(locale.ThousandSeparator(), ',');
    EXPECT_EQ(locale.TimeSeparator(), ':');
    EXPECT_EQ(locale.AmMarker(), "AM");
    EXPECT_EQ(locale.PmMarker(), "PM");
}

TEST(LinuxLocale, RussianLocale) {
    LocaleScope scope("ru_RU.UTF-8");
    ASSERT_TRUE(scope.ok()) << "ru_RU.UTF-8 is missing: run scripts/install-deps test";
    LinuxLocale locale;
    locale.Load();
    EXPECT_EQ(locale.DecimalSeparator(), ',');
    EXPECT_EQ(locale.ThousandSeparator(), ' ');
    EXPECT_EQ(locale.TimeSeparator(), ':');
    // Empty markers are kept as they are, unlike empty separators, which get a default.
    EXPECT_EQ(locale.AmMarker(), "");
    EXPECT_EQ(locale.PmMarker(), "");
}

TEST(LinuxLocale, ValuesStayAsLoadedWhenTheLocaleChangesLater) {
    LinuxLocale locale;
    {
        LocaleScope scope("ru_RU.UTF-8");
        ASSERT_TRUE(scope.ok());
        locale.Load();
    }
    LocaleScope scope("en_US.UTF-8");
    ASSERT_TRUE(scope.ok()) << "en_US.UTF-8 is missing: run scripts/install-deps test";
    // English is current by now, so a value read afresh on each call would be '.' here.
    EXPECT_EQ(locale.DecimalSeparator(), ',');
    LinuxLocale english;
    english.Load();
    EXPECT_EQ(english.DecimalSeparator(), '.');
    EXPECT_EQ(english.ThousandSeparator(), ',');
    EXPECT_EQ(english.TimeSeparator(), ':');
    EXPECT_EQ(english.AmMarker(), "AM");
}

}  // namespace
}  // namespace ledgerix
