// The daily counter in the hive: the roubles spent on the counting day and the moment that
// day began, each an 8-byte double stored unchanged. Every accessor opens the hive for its
// one call and closes it before returning; none throws. A reader that cannot read gives its
// default, a writer that cannot write leaves the hive as it was.

#include "core/main_form_ops.h"
#include "core/shared_state.h"
#include "core/store_key.h"
#include "platform/clock.h"
#include "platform/services.h"

namespace ledgerix {

double TMainFormOps::GetLastCountMinus() {
    try {
        if (const auto key = store::StoreKey::OpenExisting()) {
            return key->ReadDouble(store::kLastCountMinus).value_or(0.0);
        }
    } catch (...) {
    }
    return 0.0;
}

DateTime TMainFormOps::GetLastCountDate() {
    DateTime result = 0.0;
    try {
        result = TheClock().Now();  // the default: read before the hive is touched
        if (const auto key = store::StoreKey::OpenExisting()) {
            if (const auto stored = key->ReadDouble(store::kLastCountDate)) result = *stored;
        }
    } catch (...) {
    }
    return result;
}

void TMainFormOps::WriteCountMinus() {
    try {
        if (auto key = store::StoreKey::CreateAndOpen()) {
            key->WriteDouble(store::kLastCountMinus, LastCountMinus);
        }
    } catch (...) {
    }
}

void TMainFormOps::WriteCountDate() {
    try {
        if (auto key = store::StoreKey::CreateAndOpen()) {
            key->WriteDouble(store::kLastCountDate, LastCountDate);
        }
    } catch (...) {
    }
}

}  // namespace ledgerix
