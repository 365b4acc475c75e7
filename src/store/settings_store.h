#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/codepage.h"
#include "store/store_key.h"
#include "store/store_status.h"

namespace ledgerix {

// The settings in the hive: the dialer log's path (converted with `codePage` between the
// file system's bytes and the hive's UTF-16), the daily budget and whether notifications are
// mirrored to the desktop's notification server. Every call opens
// the hive for itself and closes it before returning, waiting at most `wait` for another
// process's lock; none throws.

// The settings as stored: `value` is what was read, else the default (empty, 0); Busy when
// another process held the hive.
store::StoreStatus ReadLogPath(std::string& value, const CodePage& codePage, store::StoreWait wait);
store::StoreStatus ReadRubDay(std::int32_t& value, store::StoreWait wait);
// Done with the value stored (any other number than 0 is on); none and Default when it is not
// stored, or not as a DWORD.
store::StoreStatus ReadMirrorNotifications(std::optional<bool>& value, store::StoreWait wait);
// The same, the default for anything that cannot be read.
std::string GetLogPath(const CodePage& codePage, store::StoreWait wait);
std::int32_t GetRubDay(store::StoreWait wait);

// Store a setting: Done, Busy when another process held the hive (nothing was written, try
// again), Default when the hive refused it.
store::StoreStatus WriteLogPath(const std::string& path, const CodePage& codePage,
                                store::StoreWait wait);
store::StoreStatus WriteRubDay(std::int32_t rubDay, store::StoreWait wait);
store::StoreStatus WriteMirrorNotifications(bool mirror, store::StoreWait wait);

}  // namespace ledgerix
