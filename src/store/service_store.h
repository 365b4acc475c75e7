#pragma once

#include <optional>
#include <string>

#include "core/datetime.h"
#include "core/service_state.h"
#include "store/counter_store.h"
#include "store/store_key.h"

namespace ledgerix {

// The service's settings and daily counter in the store, in the hive at state.hivePath (a
// `wait` gives only how long to wait for it). A busy hive (another process held
// it past `wait`) leaves what could not be read owed in `state.owed`.

// At service start: the settings, the counter and the last reading recorded, in that order,
// over the defaults (a counting day that began `now`, a balance of 0). Every value is checked
// before use; one that is damaged (a counter that is not finite, negative or absurd, a count
// date that is no date, a mark before the log's start, a last balance the log reader would
// not take, a hive SQLite finds corrupt) is left out as if it were not there, and noted in
// state.damageFound to be said once. The balance goes on
// from the last reading recorded, and the log's bytes that reading took are skipped while
// the log still begins with them (a crash came between storing them and removing them).
// After the first busy read the rest are owed without waiting again.
void LoadServiceStore(ServiceState& state, DaysSince1899 now, store::StoreWait wait = {});

// For a reading that took a good line: the counter as `spentOnCountingDay` from `countingDay` on
// (written only when record.counterChanged), the reading's history row and how far it took
// the log, in one transaction, and only then the counter taken into state.counter. False, with
// the reason kept in state.counterTrouble, when anything is still owed, or the hive was busy or
// refused the write for any reason (a folder that may not be written, a full disk): the caller
// then keeps what it counted, so that a debit is stored before it leaves the log. A history
// this version may not write is left out (the counter is stored alone) and said once through
// TakeHistoryNotice.
bool StoreServiceReading(ServiceState& state, double spentOnCountingDay, DaysSince1899 countingDay,
                         const ReadingRecord& record, store::StoreWait wait = {});

// The longest a clear of the log's mark waits for another process's lock on the hive: it
// comes after a cut, on the service's main thread, and may be owed until a later look.
inline constexpr int kMarkClearWaitMs = 50;

// After a cut took the bytes of the log that the hive's mark names (state.balance.
// markClearOwed): clears that mark, waiting at most kMarkClearWaitMs (or `wait`, when
// shorter); a busy hive leaves it owed, one that refuses the write gives it up (the next
// reading's mark replaces it). True when the mark is cleared or nothing is owed; costs
// nothing then.
bool SettleLogMark(ServiceState& state, store::StoreWait wait = {});

// Reads what is owed, in order, stopping at a busy hive; true when nothing is owed. Costs
// nothing when nothing is owed. `now` is the counting day's default beginning.
bool SettleServiceStore(ServiceState& state, DaysSince1899 now, store::StoreWait wait = {});

// The one line the service says on stderr when the counter cannot be stored, once for each
// time it stops being stored, and again when it is stored once more; before that, once each,
// that the hive was found damaged at the start (in Russian: the user must act), or the
// counter in it; none otherwise.
std::optional<std::string> TakeCounterStoreNotice(ServiceState& state);

// The one line the service says on stderr when the history cannot be kept (or rows are
// refused), once for each reason, and before that once when the start found its mark or its
// last balance damaged; none otherwise.
std::optional<std::string> TakeHistoryNotice(ServiceState& state);

}  // namespace ledgerix
