#pragma once

#include <string>

#include "core/amount_parse.h"
#include "core/datetime.h"
#include "registry/history.h"
#include "store/store_key.h"
#include "store/store_status.h"

namespace ledgerix {

// The daily counter in the hive: the roubles spent on the counting day and the moment that
// day began, each an 8-byte double stored unchanged. Every call opens the hive for itself and
// closes it before returning, waiting at most `wait` for another process's lock; none throws.

// `value` is what was read, else the default (0, and `now` for the date); Busy when another
// process held the hive.
store::StoreStatus ReadCountMinus(double& value, store::StoreWait wait);
store::StoreStatus ReadCountDate(DaysSince1899& value, DaysSince1899 now, store::StoreWait wait);
// The same, the default for anything that cannot be read.
double GetLastCountMinus(store::StoreWait wait);
DaysSince1899 GetLastCountDate(DaysSince1899 now, store::StoreWait wait);

// The largest day's counter that is not damage: no fall from one balance to another is larger.
inline constexpr double kMaxSpentOnCountingDay = 2 * kMaxBalance;

// The counter as the service takes it at its start, both values from one reading of the hive
// and each checked before use. A value that is there but can be no counter (not 8 bytes of
// REG_BINARY, a count that is not finite, below 0 or past kMaxSpentOnCountingDay, a date that is no
// moment of years 1 to 9999, a page that cannot be read) is damage: the counter is then 0 from
// `now`, as in a hive without one, and `damage` says which value and why (else it is emptied).
// Values that are not there give the defaults without a word. Busy when another process held
// the hive (both values are then the defaults).
store::StoreStatus ReadServiceCounter(double& spentOnCountingDay, DaysSince1899& countingDay,
                                      DaysSince1899 now, std::string* damage,
                                      store::StoreWait wait);

// One value each: Done, Busy (nothing was written), or Default when the hive refused it.
store::StoreStatus StoreSpentOnCountingDay(double spentOnCountingDay, store::StoreWait wait);
store::StoreStatus StoreCountingDay(DaysSince1899 countingDay, store::StoreWait wait);
// Both values of the counter in one transaction: both are stored, or neither; `reason`
// says why not.
store::StoreStatus StoreCounter(double spentOnCountingDay, DaysSince1899 countingDay,
                                store::StoreWait wait, std::string* reason = nullptr);

// What one reading that took a good line adds to the history, and how far it took the log.
struct ReadingRecord {
    registry::HistoryRow row;
    registry::LogMark mark;
    bool counterChanged = false;  // false: the counter is as stored, and is not written again
};

// The counter (when it changed), the reading's history row and the log's mark in one
// transaction: all are stored, or none. A history that this version may not write (a newer
// one, a damaged one) leaves the row and the mark out and the counter is stored alone. A row
// (or a mark) that the history refuses for any reason (a trigger, a view, its row numbers used
// up, a corrupt page) is left out the same way, and the rest is stored without it, so that the
// log can still be cut. `historyTrouble` then says why in SQLite's words (else it is emptied).
// A reading whose row is not kept leaves its balance in the key (store::kLastBalance) for a
// start to go on from; a reading whose row is kept removes it.
store::StoreStatus StoreReading(double spentOnCountingDay, DaysSince1899 countingDay,
                                const ReadingRecord& record, std::string* reason,
                                std::string* historyTrouble, store::StoreWait wait);

// After the log's bytes that the stored mark names were cut from it: the mark is cleared
// (offset 0, the log is read from its start), in a transaction of its own. Done also when
// there is no mark to clear (no hive or no history, a newer or a damaged one); Busy, or
// Default when the hive refused it.
store::StoreStatus ClearLogMark(store::StoreWait wait);

// The last reading the history holds and the log's mark stored with it: Done (either may
// be none: a hive with no history), Busy, or Default when the hive cannot be read, or its
// history (then `historyTrouble` says why). Each is checked before use: a mark before the
// log's start or absurdly far, or of the wrong kind, and a last balance that the log reader
// would not take as a balance (not a number, not finite, past kMaxBalance) are left out, and
// `damage` says which and why. A balance the key holds (store::kLastBalance: rows were not
// kept since) stands in for the last row's, with the last row's payment text, if any.
struct StoredReading {
    std::optional<registry::HistoryRow> last;
    std::optional<registry::LogMark> mark;
    std::string damage;  // what was found damaged and left out; empty when nothing
};
store::StoreStatus ReadLastReading(StoredReading& stored, std::string* historyTrouble,
                                   store::StoreWait wait);

}  // namespace ledgerix
