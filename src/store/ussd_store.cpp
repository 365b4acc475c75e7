/*
 * Loads and saves the modem's settings through a StoreKey opened anew for each call. Reading
 * starts from the defaults and replaces only what passes its check; writing is one transaction.
 * Both turn exceptions into a status.
 */
#include "store/ussd_store.h"

namespace ledgerix {

store::StoreStatus ReadUssdSettings(UssdSettings& value, store::StoreWait wait) {
    value = {};
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        const auto key = store::StoreKey::OpenExisting(wait, &status);
        if (!key) return status == store::StoreStatus::Busy ? status : store::StoreStatus::Done;
        const auto code = key->ReadText(store::kUssdCode);
        const auto pattern = key->ReadText(store::kUssdPattern);
        const auto interval = key->ReadInt32(store::kUssdInterval);
        // Asked after the last read and before any result is used, because a read stopped by a
        // lock can look like an absent value.
        if (key->Busy()) return store::StoreStatus::Busy;
        if (code && IsUssdCode(*code)) value.code = *code;
        if (pattern) value.pattern = *pattern;
        // The interval alone decides `stored`: 0 sets it, while -5 leaves it false even if a code
        // was found.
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
        auto key = store::StoreKey::CreateAndOpen(wait, &status, nullptr);
        if (!key) return status;
        // Stops at the first failure, so Commit runs only after every write succeeded.
        const bool ok = key->Begin() && key->WriteText(store::kUssdCode, value.code) &&
                        key->WriteText(store::kUssdPattern, value.pattern) &&
                        key->WriteInt32(store::kUssdInterval, value.intervalMinutes) &&
                        key->Commit();
        return key->StatusOf(ok);
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

}  // namespace ledgerix
