// The daily counter in the hive: the roubles spent on the counting day and the moment that
// day began, each an 8-byte double stored unchanged. Every accessor opens the hive for its
// one call and closes it before returning; none throws. A reader that cannot read gives its
// default, a writer that cannot write leaves the hive as it was; the Read and Store forms
// also say when that was because another process held the hive.

#include "core/main_form_ops.h"
#include "core/shared_state.h"
#include "core/store_key.h"
#include "platform/clock.h"
#include "platform/services.h"

namespace ledgerix {

namespace {

store::StoreStatus ReadStoredDouble(std::string_view name, double& value) {
    store::StoreStatus status = store::StoreStatus::Default;
    const auto key = store::StoreKey::OpenExisting(&status);
    if (!key) return status;
    const auto stored = key->ReadDouble(name);
    if (stored) value = *stored;
    return key->StatusOf(stored.has_value());
}

store::StoreStatus StoreDouble(std::string_view name, double value) {
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(&status);
        if (!key) return status;
        return key->StatusOf(key->WriteDouble(name, value));
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

}  // namespace

store::StoreStatus TMainFormOps::ReadCountMinus(double& value) {
    value = 0.0;
    try {
        return ReadStoredDouble(store::kLastCountMinus, value);
    } catch (...) {
        value = 0.0;
        return store::StoreStatus::Default;
    }
}

store::StoreStatus TMainFormOps::ReadCountDate(DateTime& value) {
    value = 0.0;
    try {
        value = TheClock().Now();  // the default: read before the hive is touched
        return ReadStoredDouble(store::kLastCountDate, value);
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

store::StoreStatus TMainFormOps::StoreCountMinus() {
    return StoreDouble(store::kLastCountMinus, LastCountMinus);
}

store::StoreStatus TMainFormOps::StoreCountDate() {
    return StoreDouble(store::kLastCountDate, LastCountDate);
}

store::StoreStatus TMainFormOps::StoreCounter(double countMinus, DateTime countDate,
                                              std::string* reason) {
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(&status, reason);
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

double TMainFormOps::GetLastCountMinus() {
    double value = 0.0;
    ReadCountMinus(value);
    return value;
}

DateTime TMainFormOps::GetLastCountDate() {
    DateTime value = 0.0;
    ReadCountDate(value);
    return value;
}

void TMainFormOps::WriteCountMinus() {
    StoreCountMinus();
}

void TMainFormOps::WriteCountDate() {
    StoreCountDate();
}

}  // namespace ledgerix
