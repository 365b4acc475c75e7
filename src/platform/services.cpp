#include "platform/services.h"

#include <langinfo.h>

#include <clocale>

#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_codepage.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_locale.h"
#include "platform/linux/linux_sleeper.h"
#include "platform/screen.h"

namespace ledgerix {

namespace {

// The screen in use until the display's own is installed.
class FallbackScreen : public Screen {
  public:
    int Width() const override { return kFallbackScreenWidth; }
    int Height() const override { return kFallbackScreenHeight; }
};

struct LinuxSet {
    LinuxClock clock;
    LinuxLocale locale;
    LinuxCodePage codePage;
    LinuxFileSystem files;
    FallbackScreen screen;
    LinuxSleeper sleeper;
};

LinuxSet& Linux() {
    static LinuxSet set;
    return set;
}

}  // namespace

Services LinuxServices() {
    LinuxSet& set = Linux();
    return Services{&set.clock, &set.locale, &set.codePage, &set.files, &set.screen, &set.sleeper};
}

Services& Platform() {
    static Services services = LinuxServices();
    return services;
}

void InstallLinuxServices() {
    static const bool loaded = [] {
        std::setlocale(LC_ALL, "");
        LinuxSet& set = Linux();
        set.locale.Load();
        const char* charset = nl_langinfo(CODESET);
        set.codePage.SetCharset(charset != nullptr ? charset : "");
        return true;
    }();
    (void)loaded;
    Services& services = Platform();
    const Services real = LinuxServices();
    services.clock = real.clock;
    services.locale = real.locale;
    services.codePage = real.codePage;
    services.files = real.files;
    services.sleeper = real.sleeper;
    if (services.screen == nullptr) services.screen = real.screen;
}

Clock& TheClock() {
    return *Platform().clock;
}

LocaleInfo& TheLocale() {
    return *Platform().locale;
}

CodePage& TheCodePage() {
    return *Platform().codePage;
}

FileSystem& TheFiles() {
    return *Platform().files;
}

Screen& TheScreen() {
    return *Platform().screen;
}

Sleeper& TheSleeper() {
    return *Platform().sleeper;
}

}  // namespace ledgerix
