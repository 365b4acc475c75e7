#include "core/notification_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ledgerix {

namespace {

// Wide enough for 100 * (rubDay - R) with |R| < 2^100.
__extension__ typedef __int128 Wide;

constexpr double kTwoTo100 = 1267650600228229401496703205376.0;

// Round to the nearest whole, halves to the even neighbour; |x| must be below 2^100.
// Independent of the floating-point rounding mode.
Wide RoundHalfEven(double x) {
    double whole = std::floor(x);
    const double rest = x - whole;  // exact for every double
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
        whole += 1.0;
    }
    return static_cast<Wide>(whole);
}

}  // namespace

std::int64_t BudgetBarPosition(double lastCountMinus, std::int32_t rubDay) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    if (rubDay == 0 || std::isnan(lastCountMinus) || lastCountMinus >= kTwoTo100) {
        return 0;  // no budget, an unknown counter, or far more spent than any budget
    }
    if (lastCountMinus <= -kTwoTo100) {
        // 100 * (rubDay - R) / rubDay is then beyond the 64-bit range.
        return rubDay > 0 ? kMax : kMin;
    }
    const Wide spent = RoundHalfEven(lastCountMinus);
    if (spent >= rubDay) {
        return 0;
    }
    const Wide position = Wide{100} * (Wide{rubDay} - spent) / rubDay;  // toward zero
    if (position > kMax) {
        return kMax;
    }
    if (position < kMin) {
        return kMin;
    }
    return static_cast<std::int64_t>(position);
}

std::int32_t NextSlideTop(std::int32_t top, std::int32_t screenHeight, const UiScale& scale) {
    constexpr std::int32_t kMaxTop = std::numeric_limits<std::int32_t>::max();
    if (screenHeight <= 0) {
        return kMaxTop;
    }
    if (top < 0) {
        return 0;
    }
    const std::int64_t percent =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(top) * 100 / screenHeight);
    const std::int64_t step =
        std::max(1, scale.Px(static_cast<int>(std::min<std::int64_t>(percent, kMaxTop))));
    const std::int64_t next = static_cast<std::int64_t>(top) + step;
    return next > kMaxTop ? kMaxTop : static_cast<std::int32_t>(next);
}

}  // namespace ledgerix
