/*
 * Checks how the toolkit's environment variables are read and rewritten before Qt starts, and that
 * a shown window then has a device pixel ratio of 1. The variables belong to the whole process, so
 * the first three tests change them through an EnvironmentGuard, whose destructor puts the saved
 * values back. Env reads a variable back with unset and empty kept apart. The last test makes a
 * real Application and measures a window instead.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "ui/toolkit_environment.h"
#include "ui_test_support.h"

namespace ledgerix::testing {
namespace {

// Sets variables for one case and puts the old values back afterwards.
class EnvironmentGuard {
  public:
    // Restores only the names that went through Set, so a case has to name a variable there even
    // when it wants it unset.
    ~EnvironmentGuard() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    void Set(const std::string& name, const char* value) {
        // Only the first Set of a name saves the old value; a second one would save the case's own
        // value, and the destructor would put that back.
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name.c_str());
            // The text is copied at once because the pointer from getenv may not outlive a later
            // setenv. An unset variable is kept as nullopt, apart from one set to an empty string.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name.c_str(), value, 1);
        } else {
            unsetenv(name.c_str());
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// A null field means the variable is unset, going in as well as in the expected result.
struct PlatformCase {
    const char* wayland;
    const char* display;
    const char* chosen;  // QT_QPA_PLATFORM before
    const char* expected;
};

TEST(ToolkitEnvironmentTest, PrefersX11OnlyWhenBothAreThereAndNothingWasChosen) {
    const PlatformCase cases[] = {
        {"wayland-0", ":0", nullptr, "xcb"},
        {"wayland-0", nullptr, nullptr, nullptr},  // pure Wayland: left to Qt
        {nullptr, ":0", nullptr, nullptr},
        {"wayland-0", ":0", "wayland", "wayland"},  // the user's choice stands
        {"wayland-0", ":0", "offscreen", "offscreen"},
        {"", ":0", nullptr, nullptr},
    };
    for (const PlatformCase& c : cases) {
        EnvironmentGuard guard;
        guard.Set("WAYLAND_DISPLAY", c.wayland);
        guard.Set("DISPLAY", c.display);
        guard.Set("QT_QPA_PLATFORM", c.chosen);
        PrepareToolkitEnvironment();
        // Optional strings compare by content, where two char pointers would compare by address.
        const auto expected = c.expected ? std::optional<std::string>(c.expected) : std::nullopt;
        EXPECT_EQ(Env("QT_QPA_PLATFORM"), expected)
            << "WAYLAND_DISPLAY=" << (c.wayland ? c.wayland : "(unset)")
            << " DISPLAY=" << (c.display ? c.display : "(unset)");
    }
}

TEST(ToolkitEnvironmentTest, ADisplayIsAvailableWhenAnyWayToOneIsGiven) {
    struct DisplayCase {
        const char* wayland;
        const char* display;
        const char* chosen;
        bool available;
    };
    // Empty strings count as not given, and a chosen platform is enough with no display at all.
    const DisplayCase cases[] = {
        {nullptr, nullptr, nullptr, false},    {"", "", "", false},
        {nullptr, ":0", nullptr, true},        {"wayland-0", nullptr, nullptr, true},
        {nullptr, nullptr, "offscreen", true},
    };
    for (const DisplayCase& c : cases) {
        EnvironmentGuard guard;
        guard.Set("WAYLAND_DISPLAY", c.wayland);
        guard.Set("DISPLAY", c.display);
        guard.Set("QT_QPA_PLATFORM", c.chosen);
        EXPECT_EQ(DisplayAvailable(), c.available)
            << "WAYLAND_DISPLAY=" << (c.wayland ? c.wayland : "(unset)")
            << " DISPLAY=" << (c.display ? c.display : "(unset)")
            << " QT_QPA_PLATFORM=" << (c.chosen ? c.chosen : "(unset)");
    }
}

TEST(ToolkitEnvironmentTest, TurnsEveryKindOfScalingOff) {
    EnvironmentGuard guard;
    // The starting values differ from the expected ones, so a variable left untouched fails the
    // test.
    guard.Set("QT_ENABLE_HIGHDPI_SCALING", "1");
    guard.Set("QT_SCALE_FACTOR", "2");
    guard.Set("QT_SCREEN_SCALE_FACTORS", "2;2");
    guard.Set("QT_DEVICE_PIXEL_RATIO", "2");
    guard.Set("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    PrepareToolkitEnvironment();
    EXPECT_EQ(Env("QT_ENABLE_HIGHDPI_SCALING"), "0");
    EXPECT_EQ(Env("QT_SCALE_FACTOR"), std::nullopt);
    EXPECT_EQ(Env("QT_SCREEN_SCALE_FACTORS"), std::nullopt);
    EXPECT_EQ(Env("QT_DEVICE_PIXEL_RATIO"), std::nullopt);
    EXPECT_EQ(Env("QT_AUTO_SCREEN_SCALE_FACTOR"), std::nullopt);
}

// The application of the tests is made with QT_SCALE_FACTOR=2 (ui_test_support.cpp).
TEST(ToolkitEnvironmentTest, WindowsAreLaidOutInDevicePixelsOnAScaledDesktop) {
    const Services none;
    // The arguments are evaluated before the constructor's body runs, so TestArgc has prepared the
    // toolkit by then.
    const Application app(TestArgc(), TestArgv(), none);
    QWidget window;
    window.resize(100, 50);
    window.show();
    EXPECT_EQ(window.devicePixelRatioF(), 1.0);
}

}  // namespace
}  // namespace ledgerix::testing
