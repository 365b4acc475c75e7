// Without a compositor: the band's pixels for its size and scale, an output's logical size
// (the rules a fractional scale, a rotated phone and a compositor without xdg-output depend
// on), and which surface a session gets.

#include <gtest/gtest.h>

#include "platform/wayland/connection.h"
#include "platform/wayland/layer_band.h"
#include "platform/wayland/protocols.h"
#include "ui/notification_surface_choice.h"

namespace ledgerix::wayland {
namespace {

TEST(BandGeometryTest, PixelsFollowTheScaleWholeOrFractional) {
    struct Case {
        int width, height;
        double scale;
        int pixelWidth, pixelHeight;
    };
    const Case cases[] = {
        {1280, 240, 1, 1280, 240},
        {640, 120, 2, 1280, 240},
        {360, 240, 2, 720, 480},
        {1280, 240, 1.5, 1920, 360},  // fractional: rounded, the viewport maps it back
        {1536, 288, 1.25, 1920, 360},
        {333, 111, 1.75, 583, 194},  // 582.75 and 194.25 to the
                                     // nearest
        {853, 13, 1.5, 1280, 20},    // 1279.5 rounds up, 19.5 too
    };
    for (const Case& c : cases) {
        const BandGeometry g = BandGeometryFor(c.width, c.height, c.scale);
        EXPECT_EQ(g.pixelWidth, c.pixelWidth) << c.width << " at " << c.scale;
        EXPECT_EQ(g.pixelHeight, c.pixelHeight) << c.height << " at " << c.scale;
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
    }
}

TEST(OutputTest, LogicalSizeFromXdgOutputElseTheModeOverTheScaleTurned) {
    struct Case {
        int modeWidth, modeHeight, scale, transform, xdgWidth, xdgHeight;
        int width, height;
    };
    const Case cases[] = {
        {1280, 720, 1, WL_OUTPUT_TRANSFORM_NORMAL, 0, 0, 1280, 720},
        {720, 1440, 2, WL_OUTPUT_TRANSFORM_NORMAL, 0, 0, 360, 720},
        // A phone whose panel is landscape, turned upright.
        {1440, 720, 2, WL_OUTPUT_TRANSFORM_90, 0, 0, 360, 720},
        {1440, 720, 2, WL_OUTPUT_TRANSFORM_FLIPPED_270, 0, 0, 360, 720},
        {1440, 720, 2, WL_OUTPUT_TRANSFORM_180, 0, 0, 720, 360},
        // A fractional 1.5: wl_output says 2, xdg-output has the truth.
        {1920, 1080, 2, WL_OUTPUT_TRANSFORM_NORMAL, 1280, 720, 1280, 720},
    };
    for (const Case& c : cases) {
        Output output;
        output.modeWidth = c.modeWidth;
        output.modeHeight = c.modeHeight;
        output.scale = c.scale;
        output.transform = c.transform;
        output.xdgWidth = c.xdgWidth;
        output.xdgHeight = c.xdgHeight;
        EXPECT_EQ(output.LogicalWidth(), c.width) << c.modeWidth << "x" << c.modeHeight;
        EXPECT_EQ(output.LogicalHeight(), c.height) << c.modeWidth << "x" << c.modeHeight;
    }
}

TEST(SurfaceChoiceTest, TheLayerShellWhereverOfferedElseX11WhereQtRunsOnItElseNone) {
    struct Case {
        bool display;
        bool layerShell;
        const char* qtPlatform;
        SurfaceKind expected;
    };
    const Case cases[] = {
        {true, true, "wayland", SurfaceKind::LayerShell},  // sway, KDE, phoc
        {true, true, "xcb", SurfaceKind::LayerShell},      // the same with XWayland, Qt on it
        {true, false, "xcb", SurfaceKind::X11},            // X11, or GNOME through XWayland
        {true, false, "wayland", SurfaceKind::None},       // GNOME without XWayland: the mirror
        {true, false, "wayland-egl", SurfaceKind::None},
        {true, false, "eglfs", SurfaceKind::None},
        {true, false, "offscreen", SurfaceKind::X11},  // the tests' windows, drawn nowhere
        {true, true, "offscreen", SurfaceKind::X11},   // not on the desktop they run from
        {true, false, "minimal", SurfaceKind::X11},
        {false, false, "offscreen", SurfaceKind::None},  // a session with no display at all
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseSurfaceKind(c.display, c.layerShell, c.qtPlatform), c.expected)
            << (c.display ? "" : "no display, ")
            << (c.layerShell ? "layer shell, " : "no layer shell, ") << c.qtPlatform;
    }
}

}  // namespace
}  // namespace ledgerix::wayland
