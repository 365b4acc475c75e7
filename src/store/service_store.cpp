#include "store/service_store.h"

#include <algorithm>

#include "registry/hive.h"
#include "store/counter_store.h"
#include "store/settings_store.h"

namespace ledgerix {

namespace {

using store::StoreStatus;
using store::StoreWait;

// The settings; false when the hive was busy (what was read before is kept). A hive damaged
// where they live is noted in state.damageFound, to be said in place of asking for a log.
bool ReadSettings(ServiceState& state, StoreWait wait) {
    Settings& settings = state.settings;
    const CodePage& codePage = *state.services.codePage;
    std::string damage;
    if (store::CheckStoreKey(damage, wait) == StoreStatus::Busy) return false;
    state.damageFound.hive = damage;
    // The log is not chosen only because nothing could be read: that is what is said.
    if (!damage.empty()) state.noLogTold = true;
    std::string path;
    std::int32_t rubDay = 0;
    std::optional<bool> mirror;
    if (ReadLogPath(path, codePage, wait) == StoreStatus::Busy) return false;
    settings.logPath = std::move(path);
    if (ReadRubDay(rubDay, wait) == StoreStatus::Busy) return false;
    settings.rubDay = rubDay;
    if (ReadMirrorNotifications(mirror, wait) == StoreStatus::Busy) return false;
    settings.mirrorNotifications = mirror;
    return true;
}

bool ReadCounter(ServiceState& state, DaysSince1899 now, StoreWait wait) {
    double counted = 0.0;
    DaysSince1899 began = 0.0;
    std::string damage;
    if (ReadServiceCounter(counted, began, now, &damage, wait) == StoreStatus::Busy) return false;
    state.counter = {counted, began};
    // A hive that is damaged as a whole is said once, as that.
    if (state.damageFound.hive.empty()) state.damageFound.counter = damage;
    return true;
}

// The balance to go on from: the last reading recorded. A hive without a history (or with
// one this version cannot read) starts from 0. False when the hive was busy.
bool ReadLastBalance(ServiceState& state, StoreWait wait) {
    StoredReading stored;
    std::string trouble;
    const StoreStatus status = ReadLastReading(stored, &trouble, wait);
    if (status == StoreStatus::Busy) return false;
    // A hive damaged as a whole is said once, as that.
    if (!state.damageFound.hive.empty()) {
        trouble.clear();
        stored.damage.clear();
    }
    if (!trouble.empty() && trouble != state.historyTrouble.reason) {
        state.historyTrouble = {std::move(trouble), false};
    }
    state.damageFound.history = stored.damage;
    if (stored.last) {
        BalanceState& balance = state.balance;
        balance.current = balance.previous = balance.shown = stored.last->balance;
        balance.change = 0.0;
        // A balance the key held alone comes without a payment text: none is known.
        if (!stored.last->paymentDate.empty()) balance.paymentDateText = stored.last->paymentDate;
    }
    // Offset 0: the mark was cleared after a cut, and the log is read from its start.
    if (stored.mark && stored.mark->offset > 0)
        state.balance.readTo = LogReadMark{stored.mark->offset, stored.mark->hash};
    return true;
}

}  // namespace

void LoadServiceStore(ServiceState& state, DaysSince1899 now, StoreWait wait) {
    wait.hive = state.hivePath;
    state.owed = {true, true, true};
    state.counterTrouble = {};
    state.damageFound = {};
    state.settings = {};
    state.counter = {};
    SettleServiceStore(state, now, wait);
}

bool StoreServiceReading(ServiceState& state, double spentOnCountingDay, DaysSince1899 countingDay,
                         const ReadingRecord& record, StoreWait wait) {
    wait.hive = state.hivePath;
    if (state.owed.Any()) return false;
    std::string reason;
    std::string historyTrouble;
    if (StoreReading(spentOnCountingDay, countingDay, record, &reason, &historyTrouble, wait) !=
        StoreStatus::Done) {
        // Said again only when the reason changes.
        if (reason.empty()) reason = "the hive cannot be written";
        if (reason != state.counterTrouble.reason) {
            state.counterTrouble = {std::move(reason), false};
        }
        return false;
    }
    state.counter = {spentOnCountingDay, countingDay};
    // The reading's own mark stands in for the one owed a clear: clearing it now would drop
    // the bytes this reading took while the log may still hold them.
    state.balance.markClearOwed = false;
    state.counterTrouble.reason.clear();
    if (historyTrouble != state.historyTrouble.reason) {
        state.historyTrouble = {std::move(historyTrouble), false};
    }
    return true;
}

std::optional<std::string> TakeHistoryNotice(ServiceState& state) {
    if (!state.damageFound.history.empty()) {
        std::string damage = std::move(state.damageFound.history);
        state.damageFound.history.clear();
        return "ledgerix: the history of readings in " + state.hivePath + " is damaged: " + damage;
    }
    StoreTrouble& trouble = state.historyTrouble;
    if (trouble.reason.empty() || trouble.told) return std::nullopt;
    trouble.told = true;
    return "ledgerix: the history of readings in " + state.hivePath +
           " is not kept: " + trouble.reason + "; the day's counter is still stored";
}

std::optional<std::string> TakeCounterStoreNotice(ServiceState& state) {
    StoreDamageFound& damage = state.damageFound;
    if (!damage.hive.empty()) {
        const std::string hive = state.hivePath;
        std::string notice = "ledgerix: Файл настроек " + hive + " повреждён (" + damage.hive +
                             "): ни настройки, ни счётчик не прочитаны. Закройте Ledgerix," +
                             " переименуйте файл (mv '" + hive + "' '" + hive +
                             ".damaged') и заново выберите файл журнала в настройках";
        damage.hive.clear();
        return notice;
    }
    if (!damage.counter.empty()) {
        std::string notice = "ledgerix: the day's counter in " + state.hivePath +
                             " is damaged: " + damage.counter + "; counting starts from 0 now";
        damage.counter.clear();
        return notice;
    }
    StoreTrouble& trouble = state.counterTrouble;
    if (!trouble.reason.empty() && !trouble.told) {
        trouble.told = true;
        return "ledgerix: cannot store the day's counter in " + state.hivePath + ": " +
               trouble.reason + "; the log keeps its lines until it can";
    }
    if (trouble.reason.empty() && trouble.told) {
        trouble.told = false;
        return "ledgerix: the day's counter is stored again in " + state.hivePath;
    }
    return std::nullopt;
}

bool SettleLogMark(ServiceState& state, StoreWait wait) {
    wait.hive = state.hivePath;
    if (!state.balance.markClearOwed) return true;
    const StoreWait brief{std::min(wait.ms, kMarkClearWaitMs), wait.hive};
    const StoreStatus status = ClearLogMark(brief);
    // Only a busy hive is worth another try: one that refuses the write (a trigger, a full
    // disk) would refuse it at every look, each a transaction begun and rolled back for
    // nothing; its next reading's own mark replaces the old one all the same.
    if (status == StoreStatus::Busy) return false;
    state.balance.markClearOwed = false;
    return status == StoreStatus::Done;
}

bool SettleServiceStore(ServiceState& state, DaysSince1899 now, StoreWait wait) {
    wait.hive = state.hivePath;
    if (!state.owed.Any()) return true;
    if (state.owed.settings) {
        if (!ReadSettings(state, wait)) return false;
        state.owed.settings = false;
    }
    if (state.owed.counter) {
        if (!ReadCounter(state, now, wait)) return false;
        state.owed.counter = false;
    }
    if (state.owed.history) {
        if (!ReadLastBalance(state, wait)) return false;
        state.owed.history = false;
    }
    return true;
}

}  // namespace ledgerix
