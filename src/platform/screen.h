#pragma once

namespace ledgerix {

// The size taken for the screen while none is known (no display open yet).
inline constexpr int kFallbackScreenWidth = 480;
inline constexpr int kFallbackScreenHeight = 640;

// Size of the primary screen in device pixels.
class Screen {
public:
    virtual ~Screen() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

}  // namespace ledgerix
