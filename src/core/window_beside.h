#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/ui_scale.h"

namespace ledgerix {

// Where a window opened from another goes so as not to cover it, in the screen's pixels.

// Beside `other` within `available` (the screen less its panels), `gap` apart: on its right
// when a window of `width` fits there, else on its left; else on the side with more room,
// narrowed to it, when that leaves it at least `leastWidth`. The top is the other's, moved
// into the available area, and the height at most the area's. None when neither side has
// room: the window then goes where the desktop puts it.
std::optional<ScaledRect> PlaceBeside(const ScaledRect& other, int width, int height,
                                      int leastWidth, const ScaledRect& available, int gap);

// The option that hands a window's frame to the program it starts: "--beside=X,Y,W,H"; and
// the frame back from it (none for any other argument, or sizes that are not positive).
std::string BesideOption(const ScaledRect& frame);
std::optional<ScaledRect> ParseBesideOption(std::string_view argument);

}  // namespace ledgerix
