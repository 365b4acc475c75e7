// How a window's geometry, given at 96 dpi, goes to the screen's logical DPI: lengths,
// rectangles and the slide's steps.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "core/notification_math.h"
#include "core/ui_scale.h"

namespace ledgerix {
namespace {

constexpr int kMaxInt = std::numeric_limits<int>::max();
constexpr int kMinInt = std::numeric_limits<int>::min();

struct PxCase {
    int dpi;
    int px;
    int scaled;
};

TEST(UiScale, LengthsFollowTheDpiRoundedToTheNearestPixel) {
    const PxCase cases[] = {
        // 96 dpi: every length as given.
        {96, 0, 0},
        {96, 1, 1},
        {96, 464, 464},
        {96, -7, -7},
        // 2x and 3x: whole multiples.
        {192, 1, 2},
        {192, 17, 34},
        {192, 464, 928},
        {192, -5, -10},
        {288, 5, 15},
        // 1.5x: halves go away from zero, both ways.
        {144, 1, 2},
        {144, 5, 8},
        {144, 17, 26},
        {144, -5, -8},
        {144, -1, -2},
        // 1.25x: below a half down, above it up.
        {120, 1, 1},
        {120, 2, 3},
        {120, 17, 21},
        {120, 3, 4},
        // Below 96 the geometry shrinks with the fonts.
        {72, 1, 1},
        {72, 2, 2},
        {72, 5, 4},
        {48, 1, 1},
        {24, 1, 0},
        // An odd DPI from a hand-set Xft.dpi.
        {97, 96, 97},
        {97, 48, 49},
        // No DPI known (0 or less): 96.
        {0, 464, 464},
        {-192, 464, 464},
        // Held within int instead of wrapping.
        {192, kMaxInt, kMaxInt},
        {192, kMinInt, kMinInt},
        {96, kMaxInt, kMaxInt},
        {96, kMinInt, kMinInt},
        {48, kMaxInt, kMaxInt / 2 + 1},
    };
    for (const PxCase& c : cases) {
        EXPECT_EQ(UiScale(c.dpi).Px(c.px), c.scaled) << c.dpi << " dpi, " << c.px << " px";
    }
    EXPECT_EQ(UiScale().Dpi(), kBaseDpi);
    EXPECT_EQ(UiScale(0).Dpi(), kBaseDpi);
    EXPECT_EQ(UiScale(-1).Dpi(), kBaseDpi);
    EXPECT_EQ(UiScale(192).Dpi(), 192);
}

struct RectCase {
    int dpi;
    ScaledRect given;
    ScaledRect scaled;
};

TEST(UiScale, RectanglesScaleTheirEdges) {
    const RectCase cases[] = {
        {96, {8, 112, 464, 17}, {8, 112, 464, 17}},
        {192, {8, 112, 464, 17}, {16, 224, 928, 34}},
        {192, {168, 136, 286, 166}, {336, 272, 572, 332}},
        // 1.25x: left 10, right round(590) and bottom round(161.25): not round(21.25) alone.
        {120, {8, 112, 464, 17}, {10, 140, 580, 21}},
        // 1.5x: a length of 1 px is 2 px or 1 px, by where it starts (edges 0 -> 0, 1 -> 2,
        // 2 -> 3); 2 px from 1 is 3 px (2 to 5).
        {144, {0, 0, 1, 1}, {0, 0, 2, 2}},
        {144, {1, 1, 1, 1}, {2, 2, 1, 1}},
        {144, {1, 1, 2, 2}, {2, 2, 3, 3}},
        {144, {-3, -3, 2, 2}, {-5, -5, 3, 3}},
        {0, {8, 112, 464, 17}, {8, 112, 464, 17}},
        // An empty rectangle stays empty.
        {144, {5, 5, 0, 0}, {8, 8, 0, 0}},
    };
    for (const RectCase& c : cases) {
        const ScaledRect& g = c.given;
        EXPECT_EQ(UiScale(c.dpi).Rect(g.left, g.top, g.width, g.height), c.scaled)
            << c.dpi << " dpi, " << g.left << "," << g.top << " " << g.width << "x" << g.height;
    }
}

TEST(UiScale, RectanglesThatMeetAt96DpiStillMeet) {
    for (const int dpi : {72, 96, 97, 110, 120, 125, 144, 168, 192, 240, 288}) {
        const UiScale scale(dpi);
        for (int left = -20; left <= 20; ++left) {
            for (int width = 0; width <= 20; ++width) {
                const ScaledRect first = scale.Rect(left, 0, width, 1);
                const ScaledRect next = scale.Rect(left + width, 0, 7, 1);
                ASSERT_EQ(first.left + first.width, next.left)
                    << dpi << " dpi, left " << left << ", width " << width;
                ASSERT_GE(first.width, 0) << dpi << " dpi, left " << left << ", width " << width;
            }
        }
    }
}

// The tops a window placed at H - H div 3 takes while it slides out, and where it ends.
std::vector<std::int32_t> SlideTops(std::int32_t height, const UiScale& scale, std::int32_t& end) {
    std::vector<std::int32_t> tops;
    std::int32_t top = height - height / 3;
    while (top < height) {
        tops.push_back(top);
        top = NextSlideTop(top, height, scale);
    }
    end = top;
    return tops;
}

struct SlideCase {
    std::int32_t height;
    int dpi;
    std::vector<std::int32_t> tops;
    std::int32_t end;
};

TEST(UiScale, TheSlidesStepsGrowWithTheWindow) {
    const SlideCase cases[] = {
        // A 640 px screen at 96 dpi, and the same screen at 2x, 1.5x: as many steps, each
        // step as many times as long.
        {640, 96, {427, 493, 570}, 659},
        {1280, 192, {854, 986, 1140}, 1318},
        {960, 144, {640, 739, 853}, 985},
        {1080, 96, {720, 786, 858, 937, 1023}, 1117},
        {2160, 192, {1440, 1572, 1716, 1874, 2046}, 2234},
    };
    for (const SlideCase& c : cases) {
        std::int32_t end = 0;
        EXPECT_EQ(SlideTops(c.height, UiScale(c.dpi), end), c.tops)
            << c.height << " px at " << c.dpi << " dpi";
        EXPECT_EQ(end, c.end) << c.height << " px at " << c.dpi << " dpi";
    }
    // The one-pixel least step grows too: 2 px at 2x; it never falls below 1 px.
    EXPECT_EQ(NextSlideTop(0, 640, UiScale(192)), 2);
    EXPECT_EQ(NextSlideTop(5, 640, UiScale(192)), 7);
    EXPECT_EQ(NextSlideTop(0, 640, UiScale(72)), 1);
    EXPECT_EQ(NextSlideTop(0, 640, UiScale(24)), 1);
    EXPECT_EQ(NextSlideTop(std::numeric_limits<std::int32_t>::max() - 10, 640, UiScale(192)),
              std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(NextSlideTop(30000000, 1, UiScale(192)), std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace ledgerix
