#pragma once

#include "core/ussd_settings.h"
#include "store/store_key.h"
#include "store/store_status.h"

namespace ledgerix {

// The modem's settings in the hive. Like the other settings, every call opens the hive for
// itself, waits at most `wait` for another process's lock and throws nothing. A value not
// stored reads as its default with Done; `stored` says whether there was one.
store::StoreStatus ReadUssdSettings(UssdSettings& value, store::StoreWait wait);
// All of them in one transaction.
store::StoreStatus WriteUssdSettings(const UssdSettings& value, store::StoreWait wait);

}  // namespace ledgerix
