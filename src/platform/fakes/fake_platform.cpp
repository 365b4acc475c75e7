/*
 * Implements the test doubles' clock, screen height and file services, and wires them into one set
 * of services. The clock derives its local, UTC and monotonic readings from a single date-time,
 * and moves it through whole milliseconds. Pass either moves that date-time or, while the date
 * stands, adds to a separate count that only the monotonic reading includes.
 */
#include "platform/fakes/fake_platform.h"
#include "core/datetime.h"

#include <cstdint>

namespace ledgerix::fakes {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// A date-time as whole milliseconds from the epoch, on a line without the backward count of
// the days before it, and back: adding to it is exact.
std::int64_t ToMilliseconds(DaysSince1899 value) {
    const CalendarTime t = CalendarTimeOf(value);
    // A year of 0, as in a default CalendarTime, is taken as no date and counts as 0 ms.
    if (t.year == 0) return 0;
    const std::int64_t ofDay =
        ((static_cast<std::int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 +
        t.millisecond;
    return DaysFromEpoch(t.year, t.month, t.day) * kMsPerDay + ofDay;
}

DaysSince1899 FromMilliseconds(std::int64_t ms) {
    std::int64_t days = ms / kMsPerDay;
    std::int64_t ofDay = ms % kMsPerDay;
    // C++ division truncates toward zero, so a negative remainder borrows a day: -64,800,000 ms
    // gives day -1 and 21,600,000 ms, a quarter of a day.
    if (ofDay < 0) {
        ofDay += kMsPerDay;
        --days;
    }
    const double time = static_cast<double>(ofDay) / static_cast<double>(kMsPerDay);
    const auto whole = static_cast<double>(days);
    // Before the epoch the time of day is subtracted, so day -1 at 06:00 becomes -1.25, not -0.75.
    return days >= 0 ? whole + time : whole - time;
}

}  // namespace

CalendarTime FakeClock::LocalTime() const {
    return CalendarTimeOf(value);
}

void FakeClock::Set(const CalendarTime& t) {
    value = DaysSince1899Of(t);
}

void FakeClock::Set(DaysSince1899 newValue) {
    value = newValue;
}

std::int64_t FakeClock::MonotonicMs() const {
    return ToMilliseconds(value) + passedWhileStillMs;
}

std::int64_t FakeClock::UtcMs() const {
    constexpr std::int64_t kUnixEpochDay = 25569;  // 1970-01-01 in the date-times' count
    return ToMilliseconds(value) - kUnixEpochDay * kMsPerDay - utcOffsetMs;
}

void FakeClock::AdvanceMs(long long milliseconds) {
    value = FromMilliseconds(ToMilliseconds(value) + milliseconds);
}

void FakeClock::Pass(int milliseconds) {
    // Called before the check below, so waits of zero or less are reported too, though they move
    // no time.
    if (onPass) onPass(milliseconds);
    if (milliseconds <= 0) return;
    if (dateStands) {
        passedWhileStillMs += milliseconds;
    } else {
        AdvanceMs(milliseconds);
    }
}

int FakeScreen::Height() const {
    return heightSource ? heightSource() : height;
}

bool CountingFileSystem::IsRegularFile(const std::string& path) const {
    ++isRegularFileCalls;
    return real_.IsRegularFile(path);
}

std::optional<FileStamp> CountingFileSystem::Stamp(const std::string& path) const {
    ++stampCalls;
    return real_.Stamp(path);
}

std::string CountingFileSystem::ExecutablePath() const {
    return executablePath ? *executablePath : real_.ExecutablePath();
}

// real_ is declared ahead of files and services, so it is already built when they take references
// and pointers from it. services points into this very object, so a member-wise copy would still
// point at the original's doubles.
FakePlatform::FakePlatform()
    : files(*real_.services().files), services{&clock, &locale, real_.services().codePage,
                                               &files, &screen, &quiet} {}

}  // namespace ledgerix::fakes
