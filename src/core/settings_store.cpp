// The two settings in the hive: the dialer log's path and the daily budget. Every accessor
// opens the hive for its one call and closes it before returning; none throws. A reader
// that cannot read gives its default, a writer that cannot write leaves the hive as it was.

#include "core/setup_form_ops.h"
#include "core/store_key.h"
#include "platform/codepage.h"
#include "platform/services.h"

namespace ledgerix {

std::string TSetupFormOps::GetLogPath() {
    std::string path;
    try {
        if (const auto key = store::StoreKey::OpenExisting()) {
            if (const auto text = key->ReadText(store::kLogPath)) {
                path = TheCodePage().FromUtf16(*text);
            }
        }
    } catch (...) {
        path.clear();
    }
    return path;
}

std::int32_t TSetupFormOps::GetRubDay() {
    try {
        if (const auto key = store::StoreKey::OpenExisting()) {
            return key->ReadInt32(store::kRubDay).value_or(0);
        }
    } catch (...) {
    }
    return 0;
}

void TSetupFormOps::WriteLogPath() {
    try {
        if (auto key = store::StoreKey::CreateAndOpen()) {
            key->WriteText(store::kLogPath, TheCodePage().ToUtf16(LogPathEditText()));
        }
    } catch (...) {
    }
}

void TSetupFormOps::WriteRubDay() {
    try {
        if (auto key = store::StoreKey::CreateAndOpen()) {
            key->WriteInt32(store::kRubDay, RubDaySpinValue());
        }
    } catch (...) {
    }
}

}  // namespace ledgerix
