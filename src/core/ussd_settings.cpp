/*
 * Checks USSD codes in both string widths through one template, and spells a minute count for the
 * command line.
 */
#include "core/ussd_settings.h"

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace ledgerix {

namespace {

template <typename Char>
bool IsUssdCodeOf(std::basic_string_view<Char> code) {
    if (code.empty() || code.size() > 160) return false;
    for (const Char c : code) {
        // The unsigned type of the same width gives 208 for a UTF-8 byte 0xD0 even where char is
        // signed.
        const auto unit = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(c));
        if (unit < 0x20 || unit > 0x7E) return false;
    }
    return true;
}

}  // namespace

bool IsUssdCode(std::u16string_view code) {
    return IsUssdCodeOf(code);
}

bool IsUssdCode(std::string_view code) {
    return IsUssdCodeOf(code);
}

std::string UssdEveryText(std::int32_t minutes) {
    return std::to_string(minutes) + "m";
}

}  // namespace ledgerix
