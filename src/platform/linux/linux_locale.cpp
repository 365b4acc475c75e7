/*
 * Turns the C library's locale into separators and AM/PM texts kept in the object. Load sees
 * whatever locale is in force when it is called, so a later change of locale shows only after
 * another Load. It settles the decimal separator first, because the thousands separator is chosen
 * to differ from it.
 */
#include "platform/linux/linux_locale.h"

#include <langinfo.h>

#include <clocale>

namespace ledgerix {

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// Copies the text, since later C library calls may overwrite the storage behind the pointer; null
// becomes empty.
std::string Text(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

char DecimalSeparatorFromText(std::string_view text) {
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) return text[0];
    return '.';
}

char ThousandSeparatorFromText(std::string_view text, char decimal) {
    char result = ',';
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) {
        result = text[0];
    } else if (text == "\xC2\xA0" || text == "\xE2\x80\xAF" || text == "\xE2\x80\x89") {
        result = ' ';
    } else if (text == "\xE2\x80\x99") {
        result = '\'';
    }
    // With a decimal ',' and an empty text, the default ',' clashes and '.' is returned.
    if (result == decimal) result = decimal == ',' ? '.' : ',';
    return result;
}

// In "%H.%M" the scan passes over "%H" and returns '.'; "%H %M" offers only a blank and gives ':'.
char TimeSeparatorFromFormat(std::string_view format) {
    bool afterConversion = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '%') {
            // Skip the flags, the width and the E/O modifiers up to the conversion character.
            ++i;
            while (i < format.size() &&
                   (format[i] == '_' || format[i] == '-' || format[i] == '0' || format[i] == '^' ||
                    format[i] == '#' || IsAsciiDigit(format[i]) || format[i] == 'E' ||
                    format[i] == 'O')) {
                ++i;
            }
            // i now stands on the conversion character, and the for loop's own step moves past it.
            afterConversion = true;
            continue;
        }
        if (!afterConversion) continue;
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || IsAsciiLetter(c) || IsAsciiDigit(c) || c == ' ' || c == '\t') continue;
        return c;
    }
    return ':';
}

void LinuxLocale::Load() {
    const lconv* numbers = std::localeconv();
    decimal_ = DecimalSeparatorFromText(numbers != nullptr ? Text(numbers->decimal_point) : "");
    thousand_ =
        ThousandSeparatorFromText(numbers != nullptr ? Text(numbers->thousands_sep) : "", decimal_);
    time_ = TimeSeparatorFromFormat(Text(nl_langinfo(T_FMT)));
    am_ = Text(nl_langinfo(AM_STR));
    pm_ = Text(nl_langinfo(PM_STR));
}

}  // namespace ledgerix
