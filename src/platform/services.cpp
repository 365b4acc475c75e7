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

// The screen in use until the display's own is put in.
class FallbackScreen : public Screen {
  public:
    int Width() const override { return kFallbackScreenWidth; }
    int Height() const override { return kFallbackScreenHeight; }
    int LogicalDpi() const override { return kFallbackScreenDpi; }
};

}  // namespace

struct LinuxPlatform::Set {
    LinuxClock clock;
    LinuxLocale locale;
    LinuxCodePage codePage;
    LinuxFileSystem files;
    FallbackScreen screen;
    LinuxSleeper sleeper;
};

LinuxPlatform::LinuxPlatform(Locale locale) : set_(std::make_unique<Set>()) {
    // Otherwise the process locale is not touched, and the locale and code page objects stay as
    // constructed.
    if (locale != Locale::FromEnvironment) return;
    // A program starts in the "C" locale; until this call nl_langinfo would name that locale's
    // charset and not the user's.
    std::setlocale(LC_ALL, "");
    set_->locale.Load();
    const char* charset = nl_langinfo(CODESET);
    set_->codePage.SetCharset(charset != nullptr ? charset : "");
}

LinuxPlatform::~LinuxPlatform() = default;

Services LinuxPlatform::services() const {
    Set& set = *set_;
    return Services{&set.clock, &set.locale, &set.codePage, &set.files, &set.screen};
}

Sleeper& LinuxPlatform::sleeper() const {
    return set_->sleeper;
}

}  // namespace ledgerix
