#pragma once

namespace ledgerix::store {

// How a call on the store went. A busy hive (another process held its lock for longer than
// the wait) says nothing about what is stored: the call may be made again later. Anything
// else that fails (no hive, no key, no value, a file that is no hive) gives the default.
enum class StoreStatus {
    Done,     // read or written
    Default,  // nothing to read, or the write was refused: the default stands
    Busy,     // try again later
};

}  // namespace ledgerix::store
