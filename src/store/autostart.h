#pragma once

#include "platform/services.h"
#include "store/store_key.h"
#include "store/store_status.h"

namespace ledgerix {

// Rewrites an existing autostart shortcut with the service command line (the folder's name
// read with the services' code page, the shortcut looked at with their file system). Busy when the
// hive that names its folder was held by another process past `wait` (try again); anything else is
// Done, whatever became of the shortcut.
store::StoreStatus WriteAutoStart(const Services& services, store::StoreWait wait);

}  // namespace ledgerix
