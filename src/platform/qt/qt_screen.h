#pragma once

#include "platform/screen.h"

namespace ledgerix {

// The primary screen as Qt sees it, asked afresh at every call, in device pixels. Without a
// screen (no display open yet) it reports 480 x 640 at 96 dpi.
//
// The logical DPI is the one Qt draws the fonts for, rounded as Qt rounds it for them: on X11
// with Qt's own scaling off (ui/toolkit_environment), Xft.dpi from the X resources or Xft/DPI
// from XSETTINGS, else 96; QT_FONT_DPI, when set, overrides it.
class QtScreen : public Screen {
  public:
    int Width() const override;
    int Height() const override;
    int LogicalDpi() const override;
    // QScreen::availableGeometry: on X11, the window manager's _NET_WORKAREA.
    ScreenArea Available() const override;
};

}  // namespace ledgerix
