#include "core/counter_store.h"

namespace ledgerix {

namespace {

store::StoreStatus ReadStoredDouble(std::string_view name, double& value, store::StoreWait wait) {
    store::StoreStatus status = store::StoreStatus::Default;
    const auto key = store::StoreKey::OpenExisting(&status, wait);
    if (!key) return status;
    const auto stored = key->ReadDouble(name);
    if (stored) value = *stored;
    return key->StatusOf(stored.has_value());
}

store::StoreStatus StoreDouble(std::string_view name, double value, store::StoreWait wait) {
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(&status, nullptr, wait);
        if (!key) return status;
        return key->StatusOf(key->WriteDouble(name, value));
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

}  // namespace

store::StoreStatus ReadCountMinus(double& value, store::StoreWait wait) {
    value = 0.0;
    try {
        return ReadStoredDouble(store::kLastCountMinus, value, wait);
    } catch (...) {
        value = 0.0;
        return store::StoreStatus::Default;
    }
}

store::StoreStatus ReadCountDate(DateTime& value, DateTime now, store::StoreWait wait) {
    value = now;
    try {
        return ReadStoredDouble(store::kLastCountDate, value, wait);
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

store::StoreStatus StoreCountMinus(double countMinus, store::StoreWait wait) {
    return StoreDouble(store::kLastCountMinus, countMinus, wait);
}

store::StoreStatus StoreCountDate(DateTime countDate, store::StoreWait wait) {
    return StoreDouble(store::kLastCountDate, countDate, wait);
}

store::StoreStatus StoreCounter(double countMinus, DateTime countDate, std::string* reason,
                                store::StoreWait wait) {
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(&status, reason, wait);
        if (!key) return status;
        const bool stored = key->Begin() && key->WriteDouble(store::kLastCountMinus, countMinus) &&
                            key->WriteDouble(store::kLastCountDate, countDate) && key->Commit();
        if (!stored && reason != nullptr) {
            *reason = key->Busy()                ? "another program holds the hive"
                      : key->LastError().empty() ? "the hive cannot be written"
                                                 : key->LastError();
        }
        return key->StatusOf(stored);
    } catch (...) {
        if (reason != nullptr) *reason = "out of memory";
        return store::StoreStatus::Default;
    }
}

double GetLastCountMinus() {
    double value = 0.0;
    ReadCountMinus(value);
    return value;
}

DateTime GetLastCountDate(DateTime now) {
    DateTime value = 0.0;
    ReadCountDate(value, now);
    return value;
}

}  // namespace ledgerix
