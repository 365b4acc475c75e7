#pragma once

#include <functional>

namespace ledgerix {

// What the desktop says about interruptions: whether its active window is full screen (a
// film, a presentation) and whether the user asked it for do-not-disturb. Both are what it
// said last; the listener is called on the event loop whenever either may have changed, so
// nobody needs to ask it on a timer.
class DesktopQuiet {
  public:
    virtual ~DesktopQuiet() = default;
    virtual bool FullScreen() const = 0;
    virtual bool DoNotDisturb() const = 0;
    // One listener; a new one replaces it, an empty one removes it.
    virtual void SetListener(std::function<void()> listener) = 0;

    bool Quiet() const { return FullScreen() || DoNotDisturb(); }
};

}  // namespace ledgerix
