#pragma once

#include "platform/screen.h"

namespace ledgerix {

// The primary screen as Qt sees it, asked afresh at every call, in device pixels. Without a
// screen (no display open yet) it reports 480 x 640.
class QtScreen : public Screen {
  public:
    int Width() const override;
    int Height() const override;
};

}  // namespace ledgerix
