/*
 * Puts waiting behind a virtual call, so callers need not really sleep.
 */
#pragma once

namespace ledgerix {

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void Sleep(int milliseconds) = 0;
};

}  // namespace ledgerix
