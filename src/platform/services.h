#pragma once

namespace ledgerix {

class Clock;
class LocaleInfo;
class CodePage;
class FileSystem;
class Screen;
class Sleeper;

// The device services in use. The program installs the Linux implementations at start
// (InstallLinuxServices, and the Qt screen once a display is open); tests install doubles.
struct Services {
    Clock* clock = nullptr;
    LocaleInfo* locale = nullptr;
    CodePage* codePage = nullptr;
    FileSystem* files = nullptr;
    Screen* screen = nullptr;
    Sleeper* sleeper = nullptr;
};

Services& Platform();

// The Linux implementations (with the fallback screen until the display's is installed),
// whatever is installed now; test doubles use them to reach the real files and code page.
Services LinuxServices();

// Installs the Linux clock, locale (after setlocale(LC_ALL, "")), code page, file system and
// sleep. The screen stays as it is: it needs the display (see platform/qt/qt_screen.h).
void InstallLinuxServices();

Clock& TheClock();
LocaleInfo& TheLocale();
CodePage& TheCodePage();
FileSystem& TheFiles();
Screen& TheScreen();
Sleeper& TheSleeper();

}  // namespace ledgerix
