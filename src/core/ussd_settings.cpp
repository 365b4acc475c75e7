#include "core/ussd_settings.h"

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace ledgerix {

store::StoreStatus ReadUssdSettings(UssdSettings& value, store::StoreWait wait) {
    value = {};
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        const auto key = store::StoreKey::OpenExisting(&status, wait);
        if (!key) return status == store::StoreStatus::Busy ? status : store::StoreStatus::Done;
        const auto code = key->ReadText(store::kUssdCode);
        const auto pattern = key->ReadText(store::kUssdPattern);
        const auto interval = key->ReadInt32(store::kUssdInterval);
        if (key->Busy()) return store::StoreStatus::Busy;
        if (code && IsUssdCode(*code)) value.code = *code;
        if (pattern) value.pattern = *pattern;
        if (interval && *interval >= 0) {
            value.intervalMinutes = *interval;
            value.stored = true;
        }
        return store::StoreStatus::Done;
    } catch (...) {
        value = {};
        return store::StoreStatus::Default;
    }
}

store::StoreStatus WriteUssdSettings(const UssdSettings& value, store::StoreWait wait) {
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(&status, nullptr, wait);
        if (!key) return status;
        const bool ok = key->Begin() && key->WriteText(store::kUssdCode, value.code) &&
                        key->WriteText(store::kUssdPattern, value.pattern) &&
                        key->WriteInt32(store::kUssdInterval, value.intervalMinutes) &&
                        key->Commit();
        return key->StatusOf(ok);
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

namespace {

template <typename Char>
bool IsUssdCodeOf(std::basic_string_view<Char> code) {
    if (code.empty() || code.size() > 160) return false;
    for (const Char c : code) {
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
