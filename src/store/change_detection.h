#pragma once

#include "core/datetime.h"
#include "core/service_state.h"
#include "store/log_reader.h"
#include "store/store_key.h"

namespace ledgerix {

// One look at the log: has it changed in a way worth showing? First settles what a busy hive
// kept back (nothing is read while the settings or the counter are owed); then compares the
// log's stamp with state.logStampSeen and, when it differs (or the last reading left a last
// line without a line end, or bytes kept are still to be cut), reads it into state.balance,
// storing the daily counter for a reading that took a good line before the lines leave the
// log (after the log's lock was let go, so that the dialer never waits for the hive); once
// they are cut, the log's mark stored with them is cleared, briefly, or at a later look when
// the hive is busy (SettleLogMark). `now` is the local moment: it decides whether a new
// counting day begins; the monotonic clock of state.services, whether a last line without its
// end has waited long enough. `wait` is how long the store's calls wait for another process's
// lock; `observer` (when given) sees every line read.
// The keeper of a reading of the log (ReadBalanceLog) that CheckLogChanges hands on: for a
// reading that took a good line, the daily counter (restarted when the date of `now` has
// moved past the counting day, plus the reading's debits), the reading's history row and how
// far it took the log, stored in one transaction before the lines leave the log. False
// keeps the lines in the log and the counter as it was, for a later poll.
bool CountReading(ServiceState& state, const LogReading& reading, const CalendarTime& now,
                  store::StoreWait wait = {});

bool CheckLogChanges(ServiceState& state, const CalendarTime& now, store::StoreWait wait = {},
                     const LogLineObserver& observer = {});

}  // namespace ledgerix
