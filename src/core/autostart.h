#pragma once

#include "core/store_key.h"
#include "core/store_status.h"

namespace ledgerix {

// Rewrites an existing autostart shortcut with the service command line. Busy when the hive
// that names its folder was held by another process past `wait` (try again); anything else is
// Done, whatever became of the shortcut.
store::StoreStatus WriteAutoStart(store::StoreWait wait = {});

}  // namespace ledgerix
