#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace ledgerix {

// The DPI the windows' geometry is given for: at it, one of its pixels is one device pixel.
inline constexpr int kBaseDpi = 96;

// A rectangle in device pixels: the platform's, so that a screen's area is one without a
// copy.
using ScaledRect = ScreenArea;

// How a window's geometry, given in pixels at 96 dpi, goes to the screen it is made on: by
// the screen's logical DPI over 96, the same ratio the fonts follow. A DPI of 0 or less (none
// known) counts as 96, so every length stays as given.
class UiScale {
  public:
    UiScale() = default;
    explicit UiScale(int dpi) : dpi_(dpi > 0 ? dpi : kBaseDpi) {}

    int Dpi() const { return dpi_; }

    // A length or a coordinate: `px` * DPI / 96 rounded to the nearest whole, halves away
    // from zero; held within the range of int.
    int Px(int px) const;

    // A rectangle given by its left, top, width and height: its edges are scaled, so that
    // rectangles that meet at 96 dpi still meet, and the width is what lies between them.
    ScaledRect Rect(int left, int top, int width, int height) const;

  private:
    int dpi_ = kBaseDpi;
};

}  // namespace ledgerix
