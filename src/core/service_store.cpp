#include "core/service_store.h"

#include "core/main_form_ops.h"
#include "core/setup_form_ops.h"
#include "core/shared_state.h"
#include "registry/hive.h"

namespace ledgerix {

ServiceStoreOwed StoreOwed;
CounterStoreTrouble CounterTrouble;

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

}  // namespace

void LoadServiceStore() {
    StoreOwed = {true, true};
    CounterTrouble = {};
    LogPath.clear();
    RubDay = 0;
    LastCountMinus = 0.0;
    LastCountDate = 0.0;
    SettleServiceStore();
}

bool StoreServiceCounter(double countMinus, DateTime countDate) {
    // Never over a counter that was not read first.
    if (StoreOwed.counter) return false;
    std::string reason;
    if (TMainFormOps::StoreCounter(countMinus, countDate, &reason) != StoreStatus::Done) {
        if (reason.empty()) reason = "the hive cannot be written";
        // Said again only when the reason changes.
        if (reason != CounterTrouble.reason) CounterTrouble = {std::move(reason), false};
        return false;
    }
    LastCountMinus = countMinus;
    LastCountDate = countDate;
    if (!CounterTrouble.reason.empty()) CounterTrouble.reason.clear();
    return true;
}

std::optional<std::string> TakeCounterStoreNotice() {
    if (!CounterTrouble.reason.empty() && !CounterTrouble.told) {
        CounterTrouble.told = true;
        return "ledgerix: cannot store the day's counter in " + registry::HivePath() + ": " +
               CounterTrouble.reason + "; the log keeps its lines until it can";
    }
    if (CounterTrouble.reason.empty() && CounterTrouble.told) {
        CounterTrouble.told = false;
        return "ledgerix: the day's counter is stored again in " + registry::HivePath();
    }
    return std::nullopt;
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
    return true;
}

}  // namespace ledgerix
