/*
 * Prints the process's age once, at the first paint, by clearing the flag that the environment
 * set.
 */
#include "ui/first_frame.h"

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
    // Prints -1 when the age is not available.
    std::fprintf(stderr, "first-frame-ms %lld\n", static_cast<long long>(age.value_or(-1)));
    std::fflush(stderr);
}

}  // namespace ledgerix
