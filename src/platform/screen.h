#pragma once

namespace ledgerix {

// The size taken for the screen while none is known (no display open yet).
inline constexpr int kFallbackScreenWidth = 480;
inline constexpr int kFallbackScreenHeight = 640;
// The logical DPI taken while none is known: the one at which layout pixels are device pixels.
inline constexpr int kFallbackScreenDpi = 96;

// A part of the screen, in device pixels.
struct ScreenArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ScreenArea&) const = default;
};

// Size of the primary screen in device pixels, and its logical DPI: the one the fonts are
// drawn for, which the windows' geometry follows.
class Screen {
  public:
    virtual ~Screen() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual int LogicalDpi() const = 0;
    // What the windows may take of it: the screen less the desktop's panels (the whole
    // screen where none is known).
    virtual ScreenArea Available() const { return {0, 0, Width(), Height()}; }
};

}  // namespace ledgerix
