/*
 * Moves the daily counter, and the history row and log mark of a reading, between memory and the
 * hive. Single values go through two helpers that open the key, read or write one double and let
 * the key go. Values that must agree with each other are written through one key between Begin and
 * Commit. Exceptions end here as a Default status, so callers have only the status to look at, and
 * Busy stays apart from it because a later try may succeed.
 */
#include "core/counter_store.h"

namespace ledgerix {

namespace {

store::StoreStatus ReadStoredDouble(std::string_view name, double& value, store::StoreWait wait) {
    store::StoreStatus status = store::StoreStatus::Default;
    const auto key = store::StoreKey::OpenExisting(&status, wait);
    if (!key) return status;
    const auto stored = key->ReadDouble(name);
    // Assigned only when something was read, so the default the caller put in beforehand survives
    // a missing value.
    if (stored) value = *stored;
    return key->StatusOf(stored.has_value());
}

store::StoreStatus StoreDouble(std::string_view name, double value, store::StoreWait wait) {
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(&status, nullptr, wait);
        if (!key) return status;
        return key->StatusOf(key->WriteDouble(name, value));
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

// Why a transaction on the key was not stored, in a few words.
std::string WhyNotStored(const store::StoreKey& key) {
    // Busy is asked first, so a lock is named as the cause even when the key also holds an error
    // text.
    if (key.Busy()) return "another program holds the hive";
    return key.LastError().empty() ? "the hive cannot be written" : key.LastError();
}

}  // namespace

store::StoreStatus ReadCountMinus(double& value, store::StoreWait wait) {
    value = 0.0;
    try {
        return ReadStoredDouble(store::kLastCountMinus, value, wait);
    } catch (...) {
        // The exception may have come after the value was assigned, so the default is put back to
        // match the status.
        value = 0.0;
        return store::StoreStatus::Default;
    }
}

store::StoreStatus ReadCountDate(DateTime& value, DateTime now, store::StoreWait wait) {
    value = now;
    try {
        return ReadStoredDouble(store::kLastCountDate, value, wait);
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

store::StoreStatus StoreCountMinus(double countMinus, store::StoreWait wait) {
    return StoreDouble(store::kLastCountMinus, countMinus, wait);
}

store::StoreStatus StoreCountDate(DateTime countDate, store::StoreWait wait) {
    return StoreDouble(store::kLastCountDate, countDate, wait);
}

store::StoreStatus StoreCounter(double countMinus, DateTime countDate, std::string* reason,
                                store::StoreWait wait) {
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(&status, reason, wait);
        if (!key) return status;
        // The chain stops at its first failure: without Begin nothing is written, and Commit is
        // reached only after both writes succeeded.
        const bool stored = key->Begin() && key->WriteDouble(store::kLastCountMinus, countMinus) &&
                            key->WriteDouble(store::kLastCountDate, countDate) && key->Commit();
        if (!stored && reason != nullptr) *reason = WhyNotStored(*key);
        return key->StatusOf(stored);
    } catch (...) {
        if (reason != nullptr) *reason = "out of memory";
        return store::StoreStatus::Default;
    }
}

store::StoreStatus StoreReading(double countMinus, DateTime countDate, const ReadingRecord& record,
                                std::string* reason, std::string* historyTrouble,
                                store::StoreWait wait) {
    if (historyTrouble != nullptr) historyTrouble->clear();
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(&status, reason, wait);
        if (!key) return status;
        // Built on the key's own hive, so the row and the mark belong to the same transaction as
        // the counter.
        registry::History history(key->Hive());
        // The history is checked once, by Prepare, on the common path.
        const auto withHistory = [&] {
            if (history.Prepare())
                return history.Append(record.row) && history.WriteMark(record.mark);
            // Not made: one this version may not write (a newer one, a damaged one), which the
            // notifier goes on without, storing the counter alone; or the hive failed.
            std::string why;
            const registry::HistoryFormat format = history.Format(&why);
            // Only these two formats excuse a missing row. With any other, the false ends the
            // chain before Commit, and the counter is not stored without its reading.
            if (format != registry::HistoryFormat::Newer &&
                format != registry::HistoryFormat::Damaged) {
                return false;
            }
            // The true below lets the chain go on to Commit with the counter alone; this text is
            // then the only sign that the row and the mark were left out.
            if (historyTrouble != nullptr) *historyTrouble = why;
            return true;
        };
        // The order matters: Begin comes before any write and Commit after the last. A reading
        // with only a top-up on the day already being counted has counterChanged false, so the
        // counter writes are skipped and just the row and the mark are stored.
        const bool stored =
            key->Begin() &&
            (!record.counterChanged || (key->WriteDouble(store::kLastCountMinus, countMinus) &&
                                        key->WriteDouble(store::kLastCountDate, countDate))) &&
            withHistory() && key->Commit();
        if (!stored) {
            // The counter may already be written inside the transaction when the history fails;
            // this takes it back.
            key->Hive().Rollback();
            if (reason != nullptr) *reason = WhyNotStored(*key);
        }
        return key->StatusOf(stored);
    } catch (...) {
        if (reason != nullptr) *reason = "out of memory";
        return store::StoreStatus::Default;
    }
}

store::StoreStatus ReadLastReading(StoredReading& stored, std::string* historyTrouble,
                                   store::StoreWait wait) {
    stored = {};
    if (historyTrouble != nullptr) historyTrouble->clear();
    try {
        registry::Hive::OpenStatus open = registry::Hive::OpenStatus::Unusable;
        auto hive =
            registry::Hive::Open(registry::HivePath(), registry::Hive::Mode::Read, &open, wait.ms);
        if (!hive) {
            // A missing hive is Done with both fields empty, since there is simply no reading yet,
            // while a locked one is Busy and may still hold one.
            if (open == registry::Hive::OpenStatus::Busy) return store::StoreStatus::Busy;
            return open == registry::Hive::OpenStatus::Missing ? store::StoreStatus::Done
                                                               : store::StoreStatus::Default;
        }
        registry::History history(*hive);
        std::string why;
        const registry::HistoryFormat format = history.Format(&why);
        // Checked before the format is used, so that a lock is not taken for an absent or unusable
        // history.
        if (hive->WasBusy()) return store::StoreStatus::Busy;
        if (format == registry::HistoryFormat::Missing) return store::StoreStatus::Done;
        if (format != registry::HistoryFormat::Ours) {
            if (historyTrouble != nullptr) *historyTrouble = why;
            return store::StoreStatus::Default;
        }
        stored.last = history.Last();
        stored.mark = history.ReadMark();
        // A lock met between the two reads could leave a row without its mark, so both are dropped
        // and the caller gets the pair or nothing.
        if (hive->WasBusy()) {
            stored = {};
            return store::StoreStatus::Busy;
        }
        return store::StoreStatus::Done;
    } catch (...) {
        stored = {};
        return store::StoreStatus::Default;
    }
}

double GetLastCountMinus() {
    double value = 0.0;
    ReadCountMinus(value);
    return value;
}

DateTime GetLastCountDate(DateTime now) {
    DateTime value = 0.0;
    // The status is dropped: `now` comes back alike for a busy hive and for a date never stored.
    ReadCountDate(value, now);
    return value;
}

}  // namespace ledgerix
