#pragma once

namespace ledgerix {

// What the service still owes the hive or has still to learn from it. Another process (a
// backup, the hive tool in a script) may hold the hive for longer than a call waits; what
// could not be read or written then is tried again at later polls, so that a busy hive never
// costs a debit: the log is not read while anything is owed, the counter is never written
// before it was read, and a counter not yet stored is stored before the next reading.
struct ServiceStoreOwed {
    bool settings = false;      // LogPath and RubDay not read yet
    bool counter = false;       // LastCountMinus and LastCountDate not read yet
    bool counterWrite = false;  // the counter in memory is not stored yet
    bool Any() const { return settings || counter || counterWrite; }
};
extern ServiceStoreOwed StoreOwed;

// At service start: LogPath, RubDay, LastCountMinus and LastCountDate from the store, in
// that order. After the first busy read the rest are owed without waiting again.
void LoadServiceStore();

// Stores the counter (LastCountMinus, then LastCountDate); a busy hive leaves it owed.
void StoreServiceCounter();

// Does what is owed, in order, stopping at a busy hive; true when nothing is owed.
// Costs nothing when nothing is owed.
bool SettleServiceStore();

}  // namespace ledgerix
