#pragma once

namespace ledgerix {

// For the benchmarks: with LEDGERIX_FIRST_FRAME=1 in the environment, a window's first paint
// writes "first-frame-ms N" to stderr, N the milliseconds since the process started. A window
// holds one and tells it of every paint; only the first says anything.
class FirstFrameReport {
  public:
    FirstFrameReport();
    void Painted();

  private:
    bool wanted_ = false;
};

}  // namespace ledgerix
