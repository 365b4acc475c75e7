#include "core/ussd_settings.h"

#include <string_view>

namespace ledgerix {

bool IsUssdAsciiCode(std::u16string_view code) {
    if (code.empty() || code.size() > 160) return false;
    for (const char16_t c : code) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

std::string UssdEveryText(std::int32_t minutes) {
    return std::to_string(minutes) + "m";
}

}  // namespace ledgerix
