#pragma once

namespace ledgerix {

// Size of the primary screen in device pixels.
class Screen {
public:
    virtual ~Screen() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

}  // namespace ledgerix
