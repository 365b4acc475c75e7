#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ledgerix {

// The modem's settings, kept in the hive beside the log's path (store/ussd_store.h): the USSD
// code, the amount's pattern (--pattern; empty for the first number) and the interval of
// ledgerix-ussd --every in minutes (0: not asked at all).
struct UssdSettings {
    std::u16string code;
    std::u16string pattern;
    std::int32_t intervalMinutes = 0;
    bool stored = false;  // the interval was in the hive
};

// A code the window stores and sends: printable ASCII (digits, * and #, in practice), not
// empty, at most 160 characters.
bool IsUssdAsciiCode(std::u16string_view code);

// The intervals the settings window offers, in minutes; 0 is "выключено".
inline constexpr std::int32_t kUssdIntervals[] = {0, 10, 30, 60, 180};

// The interval as ledgerix-ussd --every takes it: "30m".
std::string UssdEveryText(std::int32_t minutes);

}  // namespace ledgerix
