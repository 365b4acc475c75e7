// The two settings in the hive: the dialer log's path and the daily budget. Every accessor
// opens the hive for its one call and closes it before returning; none throws. A reader
// that cannot read gives its default, a writer that cannot write leaves the hive as it was;
// the Read forms and the writers also say when that was because another process held the hive.

#include "core/setup_form_ops.h"
#include "core/store_key.h"
#include "platform/codepage.h"
#include "platform/services.h"

namespace ledgerix {

store::StoreStatus TSetupFormOps::ReadLogPath(std::string& value) {
    value.clear();
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        const auto key = store::StoreKey::OpenExisting(&status);
        if (!key) return status;
        const auto text = key->ReadText(store::kLogPath);
        // An absent value reads as empty text; a busy hive may have hidden one.
        if (key->Busy()) return store::StoreStatus::Busy;
        if (!text) return store::StoreStatus::Default;
        value = TheCodePage().FromUtf16(*text);
        return store::StoreStatus::Done;
    } catch (...) {
        value.clear();
        return store::StoreStatus::Default;
    }
}

store::StoreStatus TSetupFormOps::ReadRubDay(std::int32_t& value) {
    value = 0;
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        const auto key = store::StoreKey::OpenExisting(&status);
        if (!key) return status;
        const auto stored = key->ReadInt32(store::kRubDay);
        if (stored) value = *stored;
        return key->StatusOf(stored.has_value());
    } catch (...) {
        value = 0;
        return store::StoreStatus::Default;
    }
}

std::string TSetupFormOps::GetLogPath() {
    std::string path;
    ReadLogPath(path);
    return path;
}

std::int32_t TSetupFormOps::GetRubDay() {
    std::int32_t days = 0;
    ReadRubDay(days);
    return days;
}

store::StoreStatus TSetupFormOps::WriteLogPath() {
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(&status);
        if (!key) return status;
        return key->StatusOf(
            key->WriteText(store::kLogPath, TheCodePage().ToUtf16(LogPathEditText())));
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

store::StoreStatus TSetupFormOps::WriteRubDay() {
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(&status);
        if (!key) return status;
        return key->StatusOf(key->WriteInt32(store::kRubDay, RubDaySpinValue()));
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

}  // namespace ledgerix
