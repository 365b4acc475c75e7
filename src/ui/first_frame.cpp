/*
 * Writes the two benchmark lines to stderr; each reporter reads its environment variable once,
 * when constructed, and flushes after its line.
 */
#include "ui/first_frame.h"

#include <time.h>
#include <QString>
#include <QtGlobal>

#include <cstdio>

#include "platform/process_age.h"

namespace ledgerix {

FirstFrameReport::FirstFrameReport()
    : wanted_(qEnvironmentVariable("LEDGERIX_FIRST_FRAME") == QLatin1String("1")) {}

void FirstFrameReport::Painted() {
    if (!wanted_) return;
    wanted_ = false;
    const auto age = ProcessAgeMs();
    // An age that cannot be had is written as -1.
    std::fprintf(stderr, "first-frame-ms %lld\n", static_cast<long long>(age.value_or(-1)));
    std::fflush(stderr);
}

BandFrameReport::BandFrameReport()
    : wanted_(qEnvironmentVariable("LEDGERIX_BAND_FRAMES") == QLatin1String("1")) {}

void BandFrameReport::FirstFrame() const {
    if (!wanted_) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345.
    std::fprintf(stderr, "band-frame-ms %lld\n",
                 static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
    std::fflush(stderr);
}

}  // namespace ledgerix
