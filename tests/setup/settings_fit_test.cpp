// How the settings window fits the screen, without the window: beside or below, how large,
// where, what scrolls, and where the status line and Save go.
#include <gtest/gtest.h>

#include <ostream>

#include "core/settings_fit.h"
#include "core/ui_scale.h"

namespace ledgerix {

// Stands in ledgerix and not in the unnamed namespace below, so that GoogleTest finds it by
// argument-dependent lookup and prints a rectangle as, for example, "42,57 940x486".
inline void PrintTo(const ScaledRect& r, std::ostream* out) {
    *out << r.left << "," << r.top << " " << r.width << "x" << r.height;
}

namespace {

// Thickness of a scroll bar in real pixels. It is the same at each dpi tested: 15 is added at 192
// dpi as at 96.
constexpr int kBar = 15;
constexpr auto kBeside = SettingsArrangement::Beside;
constexpr auto kBelow = SettingsArrangement::Below;

TEST(SettingsFit, TheWindowTakesWhatTheScreenLeavesItAndScrollsOnlyWhatDoesNotFit) {
    // Places and sizes are in real pixels, and saveHeight comes already scaled: 30 at 96 dpi, 45
    // at 144, 60 at 192. The expected window leaves out the frame, which is taken from the
    // available area before centring.
    struct Case {
        const char* name;
        ScaledRect available;
        int dpi;
        int saveHeight;
        int frameWidth, frameHeight;
        SettingsArrangement arrangement;
        // Centred in what is left, halves rounded down. For the netbook the height is 392 + 64 +
        // 30 = 486, left is (1024 - 940) / 2 = 42 and top is (600 - 486) / 2 = 57. An area that
        // does not start at 0 shifts the result: the panel on the left gives 48 + (600 - 470) / 2
        // = 113.
        ScaledRect window;
        // A bar down widens the window where there is room: 470 + 15 = 485 at 800 x 600. A bar
        // across adds to the height needed: at 460 x 790 the blocks need 778, which fits, but 778
        // + 15 = 793 does not, so both bars appear.
        bool across, down;
    };
    // At 96 dpi the blocks side by side are 940 x 392, one above the other 470 x 684; under
    // them 64 of status line and gaps, and Save.
    const Case cases[] = {
        {"netbook", {0, 0, 1024, 600}, 96, 30, 0, 0, kBeside, {42, 57, 940, 486}, false, false},
        {"laptop less a top panel",
         {0, 32, 1366, 736},
         96,
         30,
         0,
         0,
         kBeside,
         {213, 157, 940, 486},
         false,
         false},
        {"laptop at 1.5x",
         {0, 0, 1920, 1080},
         144,
         45,
         0,
         0,
         kBeside,
         {255, 175, 1410, 729},
         false,
         false},
        {"laptop at 2x",
         {0, 0, 1920, 1080},
         192,
         60,
         0,
         0,
         kBeside,
         {20, 54, 1880, 972},
         false,
         false},
        {"exactly the blocks side by side",
         {0, 0, 940, 486},
         96,
         30,
         0,
         0,
         kBeside,
         {0, 0, 940, 486},
         false,
         false},
        {"a frame taken off the area",
         {0, 0, 1024, 600},
         96,
         30,
         10,
         40,
         kBeside,
         {37, 37, 940, 486},
         false,
         false},
        {"a frame that leaves too little",
         {0, 0, 1024, 520},
         96,
         30,
         10,
         40,
         kBeside,
         {29, 0, 955, 480},
         false,
         true},
        // Too narrow for both side by side: one above the other, scrolled down.
        {"one pixel too narrow",
         {0, 0, 939, 486},
         96,
         30,
         0,
         0,
         kBelow,
         {227, 0, 485, 486},
         false,
         true},
        {"800 x 600", {0, 0, 800, 600}, 96, 30, 0, 0, kBelow, {157, 0, 485, 600}, false, true},
        {"tall and narrow enough",
         {0, 0, 480, 800},
         96,
         30,
         0,
         0,
         kBelow,
         {5, 11, 470, 778},
         false,
         false},
        // The bar across takes height, and then the window scrolls down as well.
        {"a bar across makes it scroll down",
         {0, 0, 460, 790},
         96,
         30,
         0,
         0,
         kBelow,
         {0, 0, 460, 790},
         true,
         true},
        {"phone", {0, 0, 360, 720}, 96, 30, 0, 0, kBelow, {0, 0, 360, 720}, true, true},
        {"phone at 2x", {0, 0, 720, 1440}, 192, 60, 0, 0, kBelow, {0, 0, 720, 1440}, true, true},
        {"a panel on the left",
         {48, 0, 600, 1000},
         96,
         30,
         0,
         0,
         kBelow,
         {113, 111, 470, 778},
         false,
         false},
    };
    for (const Case& c : cases) {
        // Names the row in each failure message, since the checks below are shared by the whole
        // table.
        SCOPED_TRACE(c.name);
        SettingsFitInput input;
        input.available = c.available;
        input.saveHeight = c.saveHeight;
        input.frameWidth = c.frameWidth;
        input.frameHeight = c.frameHeight;
        input.scrollBarExtent = kBar;
        const UiScale scale(c.dpi);
        const SettingsFit fit = FitSettingsWindow(input, scale);
        EXPECT_EQ(fit.arrangement, c.arrangement);
        EXPECT_EQ(fit.window, c.window);
        EXPECT_EQ(fit.scrollsAcross, c.across);
        EXPECT_EQ(fit.scrollsDown, c.down);

        // The window with its frame inside the area available.
        EXPECT_GE(fit.window.left, c.available.left);
        EXPECT_GE(fit.window.top, c.available.top);
        // The whole frame is counted on the far side, as left and top are where the frame begins.
        // With 10 of frame the right edge is 37 + 940 + 10 = 987, within 1024.
        EXPECT_LE(fit.window.left + fit.window.width + c.frameWidth,
                  c.available.left + c.available.width);
        EXPECT_LE(fit.window.top + fit.window.height + c.frameHeight,
                  c.available.top + c.available.height);

        // What the window shows of the content: all of it in a direction that does not scroll.
        const SettingsParts parts =
            PlaceSettingsParts(fit.window.width, fit.window.height, c.saveHeight, scale);
        // Each bar takes room from the other direction: the one that scrolls down narrows the
        // view, the one that scrolls across lowers it. The phone shows 360 - 15 = 345 of 470
        // across and 626 - 15 = 611 of 684 down.
        const int shownWidth = parts.scrolling.width - (fit.scrollsDown ? kBar : 0);
        const int shownHeight = parts.scrolling.height - (fit.scrollsAcross ? kBar : 0);
        // Comparing the two booleans checks both ways at once: no bar where the content fits, and
        // no content cut off without a bar.
        EXPECT_EQ(shownWidth >= fit.contentWidth, !fit.scrollsAcross);
        EXPECT_EQ(shownHeight >= fit.contentHeight, !fit.scrollsDown);
        // Without scrolling down the window must also be no taller than it needs, or an empty
        // strip would show under the content.
        if (!fit.scrollsDown) {
            EXPECT_EQ(shownHeight, fit.contentHeight);
        }
    }
}

TEST(SettingsFit, TheAddedBlockGoesBesideTheFirstOrUnderIt) {
    SettingsFitInput input;
    input.saveHeight = 30;
    input.scrollBarExtent = kBar;
    input.available = {0, 0, 1024, 600};
    const SettingsFit beside = FitSettingsWindow(input, UiScale(96));
    // At 96 dpi the scale is 1, so the constants can be compared as they are.
    EXPECT_EQ(beside.addedLeft, kSettingsBlockWidth);
    EXPECT_EQ(beside.addedTop, 0);
    EXPECT_EQ(beside.contentWidth, kSettingsBlockWidth + kAddedBlockWidth);
    // Side by side the taller block sets the height, and that is the first one.
    EXPECT_EQ(beside.contentHeight, kSettingsBlockHeight);

    // Too narrow for two blocks, at twice the scale, so that scaled and unscaled results can be
    // told apart.
    input.available = {0, 0, 360, 720};
    const SettingsFit below = FitSettingsWindow(input, UiScale(192));
    EXPECT_EQ(below.addedLeft, 0);
    // The added block's place is in units before scaling, even at 192 dpi, while the content's
    // size below is in real pixels. Code that uses both has to scale the place itself.
    EXPECT_EQ(below.addedTop, kSettingsBlockHeight);
    EXPECT_EQ(below.contentWidth, 2 * kAddedBlockWidth);
    EXPECT_EQ(below.contentHeight, 2 * (kSettingsBlockHeight + kAddedBlockHeight));
}

TEST(SettingsFit, SaveRunsAlongTheBottomWithTheStatusLineAboveItAndTheRestScrolls) {
    struct Case {
        // The window's size and saveHeight are real pixels; dpi scales the margins, the gaps and
        // the status line but not Save, which keeps the height given.
        int width, height, saveHeight, dpi;
        ScaledRect scrolling, status, save;
    };
    // Places are worked out from the bottom up. In the first row Save begins at 486 - 30 = 456,
    // the status line at 456 - 8 - 48 = 400, and the scrolling part ends 8 above that, at 392. In
    // the last row sizes stop at 0 but places do not: the status line's top is 30 - 8 - 48 = -26.
    const Case cases[] = {
        {940, 486, 30, 96, {0, 0, 940, 392}, {32, 400, 876, 48}, {0, 456, 940, 30}},
        {1410, 729, 45, 144, {0, 0, 1410, 588}, {48, 600, 1314, 72}, {0, 684, 1410, 45}},
        {360, 720, 30, 96, {0, 0, 360, 626}, {32, 634, 296, 48}, {0, 690, 360, 30}},
        // Narrower than the status line's margins, shorter than the parts under the content:
        // nothing of negative size.
        {40, 60, 30, 96, {0, 0, 40, 0}, {32, -26, 0, 48}, {0, 30, 40, 30}},
    };
    for (const Case& c : cases) {
        // The rows have no names, so size and dpi stand in for one in a failure message.
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.dpi);
        const SettingsParts parts =
            PlaceSettingsParts(c.width, c.height, c.saveHeight, UiScale(c.dpi));
        EXPECT_EQ(parts.scrolling, c.scrolling);
        EXPECT_EQ(parts.status, c.status);
        EXPECT_EQ(parts.save, c.save);
    }
}

}  // namespace
}  // namespace ledgerix
