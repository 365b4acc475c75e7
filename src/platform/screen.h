#pragma once

namespace ledgerix {

// The size taken for the screen while none is known (no display open yet).
inline constexpr int kFallbackScreenWidth = 480;
inline constexpr int kFallbackScreenHeight = 640;
// The logical DPI taken while none is known: the one at which layout pixels are device pixels.
inline constexpr int kFallbackScreenDpi = 96;

// Size of the primary screen in device pixels, and its logical DPI: the one the fonts are
// drawn for, which the windows' geometry follows.
class Screen {
  public:
    virtual ~Screen() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual int LogicalDpi() const = 0;
};

}  // namespace ledgerix
