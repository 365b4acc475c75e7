#pragma once

#include <string>

#include "core/store_key.h"
#include "core/store_status.h"
#include "platform/datetime.h"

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

}  // namespace ledgerix
