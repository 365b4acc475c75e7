#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/desktop_quiet.h"
#include "platform/file_system.h"
#include "platform/locale_info.h"
#include "platform/screen.h"
#include "platform/services.h"

namespace ledgerix::fakes {

// Test doubles of the device services, with values a test sets.

class FakeClock : public Clock {
  public:
    CalendarTime LocalTime() const override;
    void Set(const CalendarTime& t);
    void Set(DaysSince1899 value);
    void AdvanceMs(long long milliseconds);
    // Follows the date-time, plus what passed while the date stood: deadlines come even for
    // a test that keeps the date-time where it is.
    std::int64_t MonotonicMs() const override;
    // The date-time taken as local time `utcOffsetMs` ahead of UTC.
    std::int64_t UtcMs() const override;
    // Time passes as it does while the event loop waits for a deadline: the date-time moves
    // on, or, while `dateStands`, only the monotonic time. `onPass` is told of every wait
    // first, while the clock still shows its start.
    void Pass(int milliseconds);
    std::int64_t passedWhileStillMs = 0;
    std::int64_t utcOffsetMs = 0;
    DaysSince1899 value = 0.0;  // the current date-time
    bool dateStands = false;
    std::function<void(int)> onPass;
};

class FakeLocale : public LocaleInfo {
  public:
    char DecimalSeparator() const override { return decimal; }
    char ThousandSeparator() const override { return thousand; }
    char TimeSeparator() const override { return time; }
    std::string AmMarker() const override { return am; }
    std::string PmMarker() const override { return pm; }
    char decimal = '.';
    char thousand = ',';
    char time = ':';
    std::string am = "AM";
    std::string pm = "PM";
};

class FakeScreen : public Screen {
  public:
    int Width() const override { return width; }
    int Height() const override;
    int LogicalDpi() const override { return dpi; }
    ScreenArea Available() const override {
        return available ? *available : ScreenArea{0, 0, Width(), Height()};
    }
    int width = kFallbackScreenWidth;
    int height = kFallbackScreenHeight;
    int dpi = kFallbackScreenDpi;
    // When set, asked at every Height() call (to change the height between steps).
    std::function<int()> heightSource;
    std::optional<ScreenArea> available;  // none: the whole screen
};

// The desktop's quiet as a test sets it; Tell() calls the listener as the desktop's word would.
class FakeDesktopQuiet : public DesktopQuiet {
  public:
    bool FullScreen() const override { return fullScreen; }
    bool DoNotDisturb() const override { return doNotDisturb; }
    void SetListener(std::function<void()> listener) override {
        this->listener = std::move(listener);
    }
    void Tell() const {
        if (listener) listener();
    }
    bool fullScreen = false;
    bool doNotDisturb = false;
    std::function<void()> listener;
};

// Real file services with a count of the stamp queries made.
class CountingFileSystem : public FileSystem {
  public:
    explicit CountingFileSystem(const FileSystem& real) : real_(real) {}
    bool IsRegularFile(const std::string& path) const override;
    std::optional<FileStamp> Stamp(const std::string& path) const override;
    std::string ExecutablePath() const override;
    mutable int stampCalls = 0;
    mutable int isRegularFileCalls = 0;
    std::optional<std::string> executablePath;  // overrides the real one when set

  private:
    const FileSystem& real_;
};

// The doubles, with the Linux code page and files (counted) behind them; `services` hands
// them to the code under test.
class FakePlatform {
  public:
    FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

  private:
    LinuxPlatform real_{LinuxPlatform::Locale::AsItIs};

  public:
    FakeClock clock;
    FakeLocale locale;
    FakeScreen screen;
    CountingFileSystem files;
    FakeDesktopQuiet quiet;
    Services services;
};

}  // namespace ledgerix::fakes
