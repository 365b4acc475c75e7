// Where the history window goes beside the settings window, and the option that says where
// that one is.

#include <gtest/gtest.h>

#include <optional>

#include "core/window_beside.h"

namespace ledgerix {
namespace {

// Checks window placement and the option that carries a frame, on plain numbers without a display.
// The table gives PlaceBeside a frame, an area and a gap of 8, and expects the right side if the
// full width fits, then the left, then the roomier side narrowed down to no less than 500, or no
// place. For a frame at 725, 470 wide, both sides have 717 left, and the tie goes to the right:
// 725 + 470 + 8 = 1203. A top of 900 moves up to 1050 - 600 = 450.
TEST(WindowBesideTest, BesideWhereTheScreenHasRoomElseNowhere) {
    const ScaledRect fullHd{0, 0, 1920, 1050};
    struct Case {
        const char* name;
        ScaledRect other;
        ScaledRect available;
        std::optional<ScaledRect> place;  // of an 800 × 600 window, at least 500 wide
    } const cases[] = {
        {"room on the right", {0, 0, 470, 759}, fullHd, ScaledRect{478, 0, 800, 600}},
        {"none on the right: the left",
         {1450, 100, 470, 759},
         fullHd,
         ScaledRect{642, 100, 800, 600}},
        {"neither whole: the roomier side, narrowed",
         {725, 146, 470, 759},
         fullHd,
         ScaledRect{1203, 146, 717, 600}},
        {"the left roomier", {800, 146, 470, 759}, fullHd, ScaledRect{0, 146, 792, 600}},
        {"too little either side", {277, 0, 470, 600}, {0, 0, 1024, 600}, std::nullopt},
        {"a low top moved up into the area",
         {0, 900, 470, 100},
         fullHd,
         ScaledRect{478, 450, 800, 600}},
        {"a panel above", {0, 32, 470, 736}, {0, 32, 1366, 736}, ScaledRect{478, 32, 800, 600}},
        {"a short screen: no higher than it",
         {0, 0, 300, 400},
         {0, 0, 1280, 400},
         ScaledRect{308, 0, 800, 400}},
        {"a second screen to the right",
         {2000, 0, 470, 700},
         {1920, 0, 1920, 1080},
         ScaledRect{2478, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceBeside(c.other, 800, 600, 500, c.available, 8), c.place) << c.name;
    }
}

// Writes a frame and reads it back unchanged, then tries texts that are nearly right. A single
// fault, such as a missing or fifth number, a space, a zero width or a height of eleven digits,
// must give no frame at all, not a partly filled one.
TEST(WindowBesideTest, TheOptionCarriesAFrameAndNothingElse) {
    // The negative x is deliberate: a position may lie left of zero, while a negative height is
    // refused below.
    const ScaledRect frame{-5, 20, 470, 759};
    EXPECT_EQ(BesideOption(frame), "--beside=-5,20,470,759");
    EXPECT_EQ(ParseBesideOption(BesideOption(frame)), frame);
    for (const char* bad :
         {"/history", "--beside=", "--beside=1,2,3", "--beside=1,2,3,4,5", "--beside=1,2,0,4",
          "--beside=1,2,3,-4", "--beside=a,2,3,4", "--beside=1, 2,3,4", "--beside=1,2,3,4 ",
          "--beside=1,2,3,99999999999", "beside=1,2,3,4"}) {
        EXPECT_EQ(ParseBesideOption(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace ledgerix
