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

// For the benchmarks: with LEDGERIX_BAND_FRAMES=1 in the environment, the first frame of every
// notification band writes "band-frame-ms N" to stderr, N the system's monotonic clock in
// milliseconds (CLOCK_MONOTONIC, as a benchmark reads it), so that the time from a line
// appended to the band on the screen can be taken.
class BandFrameReport {
  public:
    BandFrameReport();
    // The band's first frame is committed.
    void FirstFrame() const;

  private:
    bool wanted_ = false;
};

}  // namespace ledgerix
