#include "store/settings_store.h"

#include "platform/codepage.h"

namespace ledgerix {

namespace {

// One read of the store's key: `value` starts as its default and is left so when the key
// cannot be opened or anything throws; `read` reads it from the open key and gives the status.
template <typename T, typename Read>
store::StoreStatus ReadSetting(T& value, store::StoreWait wait, Read read) {
    value = T{};
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        const auto key = store::StoreKey::OpenExisting(wait, &status);
        if (!key) return status;
        return read(*key);
    } catch (...) {
        value = T{};
        return store::StoreStatus::Default;
    }
}

// One write to the store's key, made (with the hive) when missing; `write` gives whether the
// value was stored.
template <typename Write>
store::StoreStatus WriteSetting(store::StoreWait wait, Write write) {
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(wait, &status, nullptr);
        if (!key) return status;
        return key->StatusOf(write(*key));
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

}  // namespace

store::StoreStatus ReadLogPath(std::string& value, const CodePage& codePage,
                               store::StoreWait wait) {
    return ReadSetting(value, wait, [&](const store::StoreKey& key) {
        const auto text = key.ReadText(store::kLogPath);
        // An absent value reads as empty text; a busy hive may have hidden one.
        if (key.Busy()) return store::StoreStatus::Busy;
        if (!text) return store::StoreStatus::Default;
        value = codePage.FromUtf16(*text);
        return store::StoreStatus::Done;
    });
}

store::StoreStatus ReadRubDay(std::int32_t& value, store::StoreWait wait) {
    return ReadSetting(value, wait, [&](const store::StoreKey& key) {
        const auto stored = key.ReadInt32(store::kRubDay);
        if (stored) value = *stored;
        return key.StatusOf(stored.has_value());
    });
}

store::StoreStatus ReadMirrorNotifications(std::optional<bool>& value, store::StoreWait wait) {
    return ReadSetting(value, wait, [&](const store::StoreKey& key) {
        const auto stored = key.ReadInt32(store::kMirrorNotifications);
        if (stored) value = *stored != 0;
        return key.StatusOf(stored.has_value());
    });
}

std::string GetLogPath(const CodePage& codePage, store::StoreWait wait) {
    std::string path;
    ReadLogPath(path, codePage, wait);
    return path;
}

std::int32_t GetRubDay(store::StoreWait wait) {
    std::int32_t days = 0;
    ReadRubDay(days, wait);
    return days;
}

store::StoreStatus WriteLogPath(const std::string& path, const CodePage& codePage,
                                store::StoreWait wait) {
    return WriteSetting(wait, [&](store::StoreKey& key) {
        return key.WriteText(store::kLogPath, codePage.ToUtf16(path));
    });
}

store::StoreStatus WriteRubDay(std::int32_t rubDay, store::StoreWait wait) {
    return WriteSetting(
        wait, [&](store::StoreKey& key) { return key.WriteInt32(store::kRubDay, rubDay); });
}

store::StoreStatus WriteMirrorNotifications(bool mirror, store::StoreWait wait) {
    return WriteSetting(wait, [&](store::StoreKey& key) {
        return key.WriteInt32(store::kMirrorNotifications, mirror ? 1 : 0);
    });
}

}  // namespace ledgerix
