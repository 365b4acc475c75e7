#include "core/service_store.h"

#include "core/main_form_ops.h"
#include "core/setup_form_ops.h"
#include "core/shared_state.h"

namespace ledgerix {

ServiceStoreOwed StoreOwed;

namespace {

using store::StoreStatus;

// Both settings; false when the hive was busy (the values are then the defaults).
bool ReadSettings() {
    std::string path;
    std::int32_t rubDay = 0;
    if (TSetupFormOps::ReadLogPath(path) == StoreStatus::Busy) return false;
    LogPath = std::move(path);
    if (TSetupFormOps::ReadRubDay(rubDay) == StoreStatus::Busy) return false;
    RubDay = rubDay;
    return true;
}

bool ReadCounter() {
    double counted = 0.0;
    DateTime began = 0.0;
    if (TMainFormOps::ReadCountMinus(counted) == StoreStatus::Busy) return false;
    if (TMainFormOps::ReadCountDate(began) == StoreStatus::Busy) return false;
    LastCountMinus = counted;
    LastCountDate = began;
    return true;
}

bool WriteCounter() {
    // A write refused for any other reason is given up, as every writer does.
    return TMainFormOps::StoreCountMinus() != StoreStatus::Busy &&
           TMainFormOps::StoreCountDate() != StoreStatus::Busy;
}

}  // namespace

void LoadServiceStore() {
    StoreOwed = {true, true, false};
    LogPath.clear();
    RubDay = 0;
    LastCountMinus = 0.0;
    LastCountDate = 0.0;
    SettleServiceStore();
}

void StoreServiceCounter() {
    StoreOwed.counterWrite = true;
    // Never over a counter that was not read first.
    if (!StoreOwed.counter) StoreOwed.counterWrite = !WriteCounter();
}

bool SettleServiceStore() {
    if (!StoreOwed.Any()) return true;
    if (StoreOwed.settings) {
        if (!ReadSettings()) return false;
        StoreOwed.settings = false;
    }
    if (StoreOwed.counter) {
        if (!ReadCounter()) return false;
        StoreOwed.counter = false;
    }
    if (StoreOwed.counterWrite) {
        if (!WriteCounter()) return false;
        StoreOwed.counterWrite = false;
    }
    return true;
}

}  // namespace ledgerix
