#pragma once

#include "core/ui_scale.h"

namespace ledgerix {

// How the settings window fits the screen it opens on. Its first controls (the log, the
// budget, the about lines and "История…") keep their places in a block of their own; the
// mirror's box and "Баланс из модема" form a second block, beside the first where the
// screen is wide enough, else below it. Both lie in an area that scrolls when the screen is
// too small for them; the status line and Save stay below that area, always in sight.
// Every place is given at 96 dpi and scaled by the window's DPI.

// The first controls' block and the added one, at 96 dpi.
inline constexpr int kSettingsBlockWidth = 470;
inline constexpr int kSettingsBlockHeight = 392;
inline constexpr int kAddedBlockWidth = 470;
inline constexpr int kAddedBlockHeight = 292;
// Between the scrolling area and Save: the status line, three lines of text, a gap on each
// side; its text begins in the labels' column.
inline constexpr int kStatusGap = 8;
inline constexpr int kStatusHeight = 48;
inline constexpr int kStatusLeft = 32;

enum class SettingsArrangement { Beside, Below };

struct SettingsFitInput {
    ScaledRect available;  // the screen's area without panels, in device pixels
    int frameWidth = 0;    // what a window manager's frame adds to the client area
    int frameHeight = 0;
    int saveHeight = 0;       // Save's natural height, in device pixels
    int scrollBarExtent = 0;  // a scroll bar's thickness, in device pixels
};

struct SettingsFit {
    SettingsArrangement arrangement = SettingsArrangement::Beside;
    int addedLeft = 0;  // the added block's place in the scrolling area, at 96 dpi
    int addedTop = 0;
    int contentWidth = 0;  // the scrolling area's content, in device pixels
    int contentHeight = 0;
    // The window's client area: its size, and where its frame goes (centred in the area
    // available), in device pixels.
    ScaledRect window;
    bool scrollsAcross = false;  // the content is wider than what the window shows of it
    bool scrollsDown = false;

    bool operator==(const SettingsFit&) const = default;
};

// Beside where the two blocks fit side by side without scrolling across; below otherwise.
// The window is as large as its content and the part under it, no larger than the area
// available less the frame; what does not fit scrolls.
SettingsFit FitSettingsWindow(const SettingsFitInput& input, const UiScale& scale);
// The same with the arrangement given: the window's frame, known once it is shown, changes
// its size and place, never its controls'.
SettingsFit FitSettingsWindowAs(SettingsArrangement arrangement, const SettingsFitInput& input,
                                const UiScale& scale);

// The window's parts for a client area of `width` x `height`: the scrolling area above, the
// status line, Save along the bottom edge across the whole width.
struct SettingsParts {
    ScaledRect scrolling;
    ScaledRect status;
    ScaledRect save;

    bool operator==(const SettingsParts&) const = default;
};
SettingsParts PlaceSettingsParts(int width, int height, int saveHeight, const UiScale& scale);

}  // namespace ledgerix
