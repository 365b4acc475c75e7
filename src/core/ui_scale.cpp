/*
 * Scales window geometry from 96 dpi to a screen's DPI in whole numbers: Rect sends each edge
 * through Px, with sums and products made in 64 bits and clamped to int.
 */
#include "core/ui_scale.h"

#include <cstdint>
#include <limits>

namespace ledgerix {

namespace {

int Saturated(std::int64_t value) {
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    constexpr std::int64_t kMin = std::numeric_limits<int>::min();
    return static_cast<int>(value > kMax ? kMax : value < kMin ? kMin : value);
}

}  // namespace

int UiScale::Px(int px) const {
    // |px| * dpi stays far inside 64 bits for every int and DPI.
    const std::int64_t product = static_cast<std::int64_t>(px) * dpi_;
    const std::int64_t half = kBaseDpi / 2;
    // Division cuts towards zero, so a negative is rounded as its mirror: at 144 dpi, 1 gives 2
    // and -1 gives -2.
    const std::int64_t rounded =
        product >= 0 ? (product + half) / kBaseDpi : -((-product + half) / kBaseDpi);
    return Saturated(rounded);
}

ScaledRect UiScale::Rect(int left, int top, int width, int height) const {
    const auto edge = [this](int start, int length) {
        return Px(Saturated(static_cast<std::int64_t>(start) + length));
    };
    const int scaledLeft = Px(left);
    const int scaledTop = Px(top);
    // At 144 dpi, left 1 and width 1 give edges 2 and 3, so width 1; Px(1) would give 2.
    return {scaledLeft, scaledTop,
            Saturated(static_cast<std::int64_t>(edge(left, width)) - scaledLeft),
            Saturated(static_cast<std::int64_t>(edge(top, height)) - scaledTop)};
}

}  // namespace ledgerix
