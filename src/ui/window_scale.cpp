/*
 * Makes a window's scale from the screen's DPI and hands UiScale's rectangles on as Qt's.
 */
#include "ui/window_scale.h"

#include "platform/screen.h"
#include "platform/services.h"

namespace ledgerix {

WindowScale WindowScale::OfScreen(const Services& services) {
    return WindowScale(
        UiScale(services.screen != nullptr ? services.screen->LogicalDpi() : kBaseDpi));
}

QRect WindowScale::Rect(int left, int top, int width, int height) const {
    const ScaledRect r = scale_.Rect(left, top, width, height);
    // QRect takes a width and height here, not right and bottom edges.
    return {r.left, r.top, r.width, r.height};
}

}  // namespace ledgerix
