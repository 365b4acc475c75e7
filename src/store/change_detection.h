#pragma once

#include "core/service_state.h"
#include "platform/clock.h"
#include "store/log_reader.h"
#include "store/store_key.h"

namespace ledgerix {

// The keeper of a reading of the log (ReadBalanceLog) that CheckLogChanges hands on, for a
// reading that took a good line: the daily counter (restarted when the local date of `now`
// has moved past the counting day, plus the reading's debits), the reading's history row (at
// `now` in UTC) and how far it took the log, stored in one transaction before the lines leave
// the log, the counter's two values only when they changed. False keeps the lines in the log
// and the counter as it was, for a later look.
bool CountReading(ServiceState& state, const LogReading& reading, const Moment& now,
                  store::StoreWait wait = {});

// One look at the log: has it changed in a way worth showing? First settles what a busy hive
// kept back (nothing is read while the settings or the counter are owed); then compares the
// log's stamp with state.logStampSeen and, when it differs (or the last reading left a last
// line without a line end, or bytes kept are still to be cut), reads it into state.balance,
// keeping each reading through CountReading after the log's lock was let go (so that the
// dialer never waits for the hive) and before its lines leave the log; once they are cut,
// the log's mark stored with them is cleared, briefly, or at a later look when the hive is
// busy (SettleLogMark). `now` is the look's moment: its local time decides whether a new
// counting day begins, its monotonic time whether a last line without its end has waited
// long enough. `wait` is how long the store's calls wait for another process's lock;
// `observer` (when given) sees every line read.
bool CheckLogChanges(ServiceState& state, const Moment& now, store::StoreWait wait = {},
                     const LogLineObserver& observer = {});

}  // namespace ledgerix
