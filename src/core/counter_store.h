#pragma once

#include <string>

#include "core/store_key.h"
#include "core/store_status.h"
#include "platform/datetime.h"
#include "registry/history.h"

namespace ledgerix {

// The daily counter in the hive: the roubles spent on the counting day and the moment that
// day began, each an 8-byte double stored unchanged. Every call opens the hive for itself and
// closes it before returning, waiting at most `wait` for another process's lock; none throws.

// `value` is what was read, else the default (0, and `now` for the date); Busy when another
// process held the hive.
store::StoreStatus ReadCountMinus(double& value, store::StoreWait wait = {});
store::StoreStatus ReadCountDate(DateTime& value, DateTime now, store::StoreWait wait = {});
// The same, the default for anything that cannot be read.
double GetLastCountMinus();
DateTime GetLastCountDate(DateTime now);

// One value each: Done, Busy (nothing was written), or Default when the hive refused it.
store::StoreStatus StoreCountMinus(double countMinus, store::StoreWait wait = {});
store::StoreStatus StoreCountDate(DateTime countDate, store::StoreWait wait = {});
// Both values of the counter in one transaction: both are stored, or neither; `reason`
// says why not.
store::StoreStatus StoreCounter(double countMinus, DateTime countDate,
                                std::string* reason = nullptr, store::StoreWait wait = {});

// What one reading that took a good line adds to the history, and how far it took the log.
struct ReadingRecord {
    registry::HistoryRow row;
    registry::LogMark mark;
    bool counterChanged = false;  // false: the counter is as stored, and is not written again
};

// The counter (when it changed), the reading's history row and the log's mark in one
// transaction: all are stored, or none. A history that this version may not write (a newer one, a damaged one)
// leaves the row and the mark out and the counter is stored alone; `historyTrouble` then says
// why (else it is emptied).
store::StoreStatus StoreReading(double countMinus, DateTime countDate, const ReadingRecord& record,
                                std::string* reason, std::string* historyTrouble,
                                store::StoreWait wait = {});

// The last reading the history holds and the log's mark stored with it: Done (either may
// be none: a hive with no history), Busy, or Default when the hive cannot be read, or its
// history (then `historyTrouble` says why).
struct StoredReading {
    std::optional<registry::HistoryRow> last;
    std::optional<registry::LogMark> mark;
};
store::StoreStatus ReadLastReading(StoredReading& stored, std::string* historyTrouble,
                                   store::StoreWait wait = {});

}  // namespace ledgerix
