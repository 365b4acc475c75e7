/*
 * Carries the settings, the daily counter and the last balance between the store and ServiceState.
 * Loading marks all three groups as owed and reads them in a fixed order; a busy hive stops that,
 * and a later SettleServiceStore call resumes at the first group still owed. A reading is written
 * only once nothing is owed, and the counter in memory follows only a write that succeeded. A
 * failed write leaves its reason with a told flag, which the Take functions turn into one-time
 * notices.
 */
#include "core/service_store.h"

#include "core/counter_store.h"
#include "core/settings_store.h"
#include "registry/hive.h"

namespace ledgerix {

namespace {

using store::StoreStatus;
using store::StoreWait;

// The settings; false when the hive was busy (what was read before is kept).
bool ReadSettings(Settings& settings, const CodePage& codePage, StoreWait wait) {
    std::string path;
    std::int32_t rubDay = 0;
    std::optional<bool> mirror;
    // Each value goes into a local first, because the read functions clear their output before
    // opening the hive: a busy answer then leaves the setting already held untouched.
    if (ReadLogPath(path, codePage, wait) == StoreStatus::Busy) return false;
    settings.logPath = std::move(path);
    if (ReadRubDay(rubDay, wait) == StoreStatus::Busy) return false;
    settings.rubDay = rubDay;
    if (ReadMirrorNotifications(mirror, wait) == StoreStatus::Busy) return false;
    settings.mirrorNotifications = mirror;
    return true;
}

// Both halves are read before either is assigned, so a busy second read cannot pair a new count
// with an old date.
bool ReadCounter(DailyCounter& counter, DateTime now, StoreWait wait) {
    double counted = 0.0;
    DateTime began = 0.0;
    if (ReadCountMinus(counted, wait) == StoreStatus::Busy) return false;
    if (ReadCountDate(began, now, wait) == StoreStatus::Busy) return false;
    counter = {counted, began};
    return true;
}

// The balance to go on from: the last reading recorded. A hive without a history (or with
// one this version cannot read) starts from 0. False when the hive was busy.
bool ReadLastBalance(ServiceState& state, StoreWait wait) {
    StoredReading stored;
    std::string trouble;
    const StoreStatus status = ReadLastReading(stored, &trouble, wait);
    if (status == StoreStatus::Busy) return false;
    // The same reason met again keeps its told flag, so the notice is not repeated.
    if (!trouble.empty() && trouble != state.historyTrouble.reason) {
        state.historyTrouble = {std::move(trouble), false};
    }
    if (stored.last) {
        BalanceState& balance = state.balance;
        balance.current = balance.previous = balance.shown = stored.last->balance;
        balance.change = 0.0;
        balance.paymentDateText = stored.last->paymentDate;
    }
    if (stored.mark) state.balance.readTo = LogReadMark{stored.mark->offset, stored.mark->hash};
    return true;
}

}  // namespace

void LoadServiceStore(ServiceState& state, DateTime now, StoreWait wait) {
    state.owed = {true, true, true};
    state.counterTrouble = {};
    state.settings = {};
    state.counter = {};
    SettleServiceStore(state, now, wait);
}

bool StoreServiceReading(ServiceState& state, double countMinus, DateTime countDate,
                         const ReadingRecord& record, StoreWait wait) {
    // Until the counter has been read, state.counter holds only defaults, and a count built on
    // them could replace the one in the hive.
    if (state.owed.Any()) return false;
    std::string reason;
    std::string historyTrouble;
    if (StoreReading(countMinus, countDate, record, &reason, &historyTrouble, wait) !=
        StoreStatus::Done) {
        // Said again only when the reason changes.
        if (reason.empty()) reason = "the hive cannot be written";
        if (reason != state.counterTrouble.reason) {
            state.counterTrouble = {std::move(reason), false};
        }
        return false;
    }
    state.counter = {countMinus, countDate};
    // Only the reason is cleared: told stays set if the failure was announced, and that is what
    // makes TakeCounterStoreNotice report the recovery.
    state.counterTrouble.reason.clear();
    // An empty text counts as a change too: it clears the old reason, so the same trouble coming
    // back later is told again.
    if (historyTrouble != state.historyTrouble.reason) {
        state.historyTrouble = {std::move(historyTrouble), false};
    }
    return true;
}

std::optional<std::string> TakeHistoryNotice(ServiceState& state) {
    HistoryTrouble& trouble = state.historyTrouble;
    if (trouble.reason.empty() || trouble.told) return std::nullopt;
    trouble.told = true;
    return "ledgerix: the history of readings in " + registry::HivePath() +
           " is not kept: " + trouble.reason + "; the day's counter is still stored";
}

std::optional<std::string> TakeCounterStoreNotice(ServiceState& state) {
    CounterStoreTrouble& trouble = state.counterTrouble;
    if (!trouble.reason.empty() && !trouble.told) {
        trouble.told = true;
        return "ledgerix: cannot store the day's counter in " + registry::HivePath() + ": " +
               trouble.reason + "; the log keeps its lines until it can";
    }
    if (trouble.reason.empty() && trouble.told) {
        trouble.told = false;
        return "ledgerix: the day's counter is stored again in " + registry::HivePath();
    }
    return std::nullopt;
}

bool SettleServiceStore(ServiceState& state, DateTime now, StoreWait wait) {
    if (!state.owed.Any()) return true;
    // A flag falls only after its whole group was read: if the hive turns busy at rubDay, the new
    // log path is kept, but the next call reads it again.
    if (state.owed.settings) {
        if (!ReadSettings(state.settings, *state.services.codePage, wait)) return false;
        state.owed.settings = false;
    }
    if (state.owed.counter) {
        if (!ReadCounter(state.counter, now, wait)) return false;
        state.owed.counter = false;
    }
    if (state.owed.history) {
        if (!ReadLastBalance(state, wait)) return false;
        state.owed.history = false;
    }
    return true;
}

}  // namespace ledgerix
