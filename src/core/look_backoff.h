#pragma once

#include <cstdint>
#include <optional>

namespace ledgerix {

// The pause after a look at the log that failed for a reason that may pass (the dialer holds
// the log's lock, the log cannot be read, the hive is busy or refuses the write). Such a
// look is not worth repeating at once: the next one would most likely fail the same way, and
// each look is work (an open, a lock, a transaction). After the k-th failed look in a row the
// next comes kLookBackoffFirstMs * 2^(k-1) later, at most kLookBackoffLastMs, so that what
// was waiting is taken within that much of the cause's end, and within a second even when a
// look that began just before the end failed and set a whole pause again. A look that
// succeeds ends it.
inline constexpr std::int64_t kLookBackoffFirstMs = 100;
inline constexpr std::int64_t kLookBackoffLastMs = 800;

// The pause after `failuresInARow` failed looks in a row; 0 when there were none.
std::int64_t LookBackoffMs(int failuresInARow);

// Where the pause stands, in a monotonic count of milliseconds.
struct LookBackoff {
    int failuresInARow = 0;
    std::optional<std::int64_t> untilMs;  // no look before this moment; none: no pause
};

// After a look ended at `nowMs`, failed or not.
void AfterLook(LookBackoff& backoff, bool failed, std::int64_t nowMs);

// Whether a look at `nowMs` comes before the pause is over.
bool LookHeldBack(const LookBackoff& backoff, std::int64_t nowMs);

}  // namespace ledgerix
