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

// Whether a code can be stored and sent as a USSD request: printable ASCII (digits, * and #,
// in practice), not empty, at most 160 characters. The window's field, the hive's value,
// --code and a code from the provider database are all held to it.
bool IsUssdCode(std::u16string_view code);
bool IsUssdCode(std::string_view code);  // UTF-8: anything beyond ASCII is refused

// The interval as ledgerix-ussd --every takes it: "30m".
std::string UssdEveryText(std::int32_t minutes);

}  // namespace ledgerix
