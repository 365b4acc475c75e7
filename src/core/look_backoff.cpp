#include "core/look_backoff.h"

#include <algorithm>

namespace ledgerix {

std::int64_t LookBackoffMs(int failuresInARow) {
    if (failuresInARow <= 0) return 0;
    std::int64_t pause = kLookBackoffFirstMs;
    for (int k = 1; k < failuresInARow && pause < kLookBackoffLastMs; ++k) pause *= 2;
    return std::min(pause, kLookBackoffLastMs);
}

void AfterLook(LookBackoff& backoff, bool failed, std::int64_t nowMs) {
    if (!failed) {
        backoff = {};
        return;
    }
    // Counted no further than the longest pause needs: a condition that lasts for years
    // never wraps the count.
    if (LookBackoffMs(backoff.failuresInARow) < kLookBackoffLastMs) ++backoff.failuresInARow;
    backoff.untilMs = nowMs + LookBackoffMs(backoff.failuresInARow);
}

bool LookHeldBack(const LookBackoff& backoff, std::int64_t nowMs) {
    return backoff.untilMs.has_value() && nowMs < *backoff.untilMs;
}

}  // namespace ledgerix
