#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include "core/ui_scale.h"

namespace ledgerix {

struct Services;

// The geometry of one window, given in pixels at 96 dpi, in device pixels of the screen the
// window is made on (core/ui_scale): every window takes one when it is made, from the
// screen's logical DPI, and places every control, border and step through it, so that its
// geometry grows with its fonts. At 96 dpi every length is as given.
class WindowScale {
  public:
    WindowScale() = default;
    explicit WindowScale(const UiScale& scale) : scale_(scale) {}
    // The screen's now (none: 96 dpi).
    static WindowScale OfScreen(const Services& services);

    const UiScale& Rules() const { return scale_; }
    int Dpi() const { return scale_.Dpi(); }
    int Px(int px) const { return scale_.Px(px); }
    QPoint Point(int left, int top) const { return {Px(left), Px(top)}; }
    QSize Size(int width, int height) const { return {Px(width), Px(height)}; }
    QRect Rect(int left, int top, int width, int height) const;

  private:
    UiScale scale_;
};

}  // namespace ledgerix
