#pragma once

#include <optional>
#include <string>

#include "platform/datetime.h"

namespace ledgerix {

// What the service has still to learn from the hive. Another process (a backup, the hive
// tool in a script) may hold the hive for longer than a call waits; what could not be read
// then is read at later polls, and the log is not read while anything is owed, so that the
// counter is never written before it was read.
struct ServiceStoreOwed {
    bool settings = false;  // LogPath and RubDay not read yet
    bool counter = false;   // LastCountMinus and LastCountDate not read yet
    bool Any() const { return settings || counter; }
};
extern ServiceStoreOwed StoreOwed;

// Why the daily counter could not be stored at the last try (empty once it was), and
// whether the service has said so yet.
struct CounterStoreTrouble {
    std::string reason;
    bool told = false;
};
extern CounterStoreTrouble CounterTrouble;

// At service start: LogPath, RubDay, LastCountMinus and LastCountDate from the store, in
// that order. After the first busy read the rest are owed without waiting again.
void LoadServiceStore();

// Stores the counter as `countMinus` from `countDate` on, both in one transaction, and only
// then takes the values into LastCountMinus and LastCountDate. False, with the reason kept
// in CounterTrouble, when the hive was busy or refused the write for any reason (a folder
// that may not be written, a full disk): the caller then keeps what it counted, so that a
// debit is stored before it leaves the log.
bool StoreServiceCounter(double countMinus, DateTime countDate);

// Reads what is owed, in order, stopping at a busy hive; true when nothing is owed.
// Costs nothing when nothing is owed.
bool SettleServiceStore();

// The one line the service says on stderr when the counter cannot be stored, once for each
// time it stops being stored, and again when it is stored once more; none otherwise.
std::optional<std::string> TakeCounterStoreNotice();

}  // namespace ledgerix
