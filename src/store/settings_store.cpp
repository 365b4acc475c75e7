#include "store/settings_store.h"

#include "platform/codepage.h"

namespace ledgerix {

store::StoreStatus ReadLogPath(std::string& value, const CodePage& codePage,
                               store::StoreWait wait) {
    value.clear();
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        const auto key = store::StoreKey::OpenExisting(&status, wait);
        if (!key) return status;
        const auto text = key->ReadText(store::kLogPath);
        // An absent value reads as empty text; a busy hive may have hidden one.
        if (key->Busy()) return store::StoreStatus::Busy;
        if (!text) return store::StoreStatus::Default;
        value = codePage.FromUtf16(*text);
        return store::StoreStatus::Done;
    } catch (...) {
        value.clear();
        return store::StoreStatus::Default;
    }
}

store::StoreStatus ReadRubDay(std::int32_t& value, store::StoreWait wait) {
    value = 0;
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        const auto key = store::StoreKey::OpenExisting(&status, wait);
        if (!key) return status;
        const auto stored = key->ReadInt32(store::kRubDay);
        if (stored) value = *stored;
        return key->StatusOf(stored.has_value());
    } catch (...) {
        value = 0;
        return store::StoreStatus::Default;
    }
}

store::StoreStatus ReadMirrorNotifications(std::optional<bool>& value, store::StoreWait wait) {
    value.reset();
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        const auto key = store::StoreKey::OpenExisting(&status, wait);
        if (!key) return status;
        const auto stored = key->ReadInt32(store::kMirrorNotifications);
        if (stored) value = *stored != 0;
        return key->StatusOf(stored.has_value());
    } catch (...) {
        value.reset();
        return store::StoreStatus::Default;
    }
}

std::string GetLogPath(const CodePage& codePage) {
    std::string path;
    ReadLogPath(path, codePage);
    return path;
}

std::int32_t GetRubDay() {
    std::int32_t days = 0;
    ReadRubDay(days);
    return days;
}

store::StoreStatus WriteLogPath(const std::string& path, const CodePage& codePage,
                                store::StoreWait wait) {
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(&status, nullptr, wait);
        if (!key) return status;
        return key->StatusOf(key->WriteText(store::kLogPath, codePage.ToUtf16(path)));
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

store::StoreStatus WriteRubDay(std::int32_t rubDay, store::StoreWait wait) {
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(&status, nullptr, wait);
        if (!key) return status;
        return key->StatusOf(key->WriteInt32(store::kRubDay, rubDay));
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

store::StoreStatus WriteMirrorNotifications(bool mirror, store::StoreWait wait) {
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(&status, nullptr, wait);
        if (!key) return status;
        return key->StatusOf(key->WriteInt32(store::kMirrorNotifications, mirror ? 1 : 0));
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

}  // namespace ledgerix
