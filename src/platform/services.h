#pragma once

#include <memory>

namespace ledgerix {

class Clock;
class LocaleInfo;
class CodePage;
class FileSystem;
class Screen;
class Sleeper;
class DesktopQuiet;

// The device services the program uses. Nothing holds them for the process: the program
// shell makes the Linux implementations (LinuxPlatform) and hands them to what needs them;
// tests hand in doubles (platform/fakes).
struct Services {
    Clock* clock = nullptr;
    LocaleInfo* locale = nullptr;
    CodePage* codePage = nullptr;
    FileSystem* files = nullptr;
    Screen* screen = nullptr;
    // The desktop's full screen and do-not-disturb; none: never quiet.
    DesktopQuiet* quiet = nullptr;
};

// The Linux implementations of the device services, owned by the object: the clock, the
// locale and the code page of the C library's locale, the file system, and a fallback
// screen of 480 x 640 at 96 dpi until the display's is put in (platform/qt/qt_screen.h). Made
// from the environment (as the programs do at start) it first sets the C library's locale from
// it (setlocale(LC_ALL, "")) and reads the locale's separators, markers and character set;
// made as it is, the locale is the C library's default and the code page UTF-8.
class LinuxPlatform {
  public:
    enum class Locale { FromEnvironment, AsItIs };
    explicit LinuxPlatform(Locale locale = Locale::FromEnvironment);
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    // The services, the fallback screen among them.
    Services services() const;
    // Only ledgerix-ussd sleeps (waiting for the poller it takes over from to end), so sleep
    // is no service: the service's waits are timers on its event loop.
    Sleeper& sleeper() const;

  private:
    struct Set;
    std::unique_ptr<Set> set_;
};

}  // namespace ledgerix
