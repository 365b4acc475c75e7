#pragma once

#include <cstdint>

#include "core/ui_scale.h"

namespace ledgerix {

// The position of the daily budget bar: the share of the day's budget that is left, in whole
// percent rounded toward zero. The spent amount is first rounded to a whole number of roubles,
// halves to the even neighbour. No budget (rubDay 0) or a budget used up gives 0. Defined for
// every double: a spent amount that is not a number counts as nothing known (0), and the
// result saturates at the ends of the 64-bit range instead of overflowing. The bar itself
// clamps the result to 0..100.
std::int64_t BudgetBarPosition(double lastCountMinus, std::int32_t rubDay);

// The notification window's next top while it slides out: the current top plus the top in
// percent of the screen height, taken as pixels at 96 dpi (at least one) and scaled with the
// window. The step is at least one pixel, a window above the screen's top edge moves at least
// to 0, and the result never overflows; a screen height of 0 or less gives the largest top,
// which ends any slide.
std::int32_t NextSlideTop(std::int32_t top, std::int32_t screenHeight,
                          const UiScale& scale = UiScale{});

}  // namespace ledgerix
