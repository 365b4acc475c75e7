#pragma once

#include "platform/sleeper.h"

namespace ledgerix {

// Sleeps the calling thread for the whole time, even when signals interrupt it.
class LinuxSleeper : public Sleeper {
  public:
    void Sleep(int milliseconds) override;
};

}  // namespace ledgerix
