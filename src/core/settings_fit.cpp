/*
 * Turns the screen's free area, the frame, Save's height and the scroll bar's thickness into a
 * window size and place, and divides a client area into its parts. FitSettingsWindow tries the
 * blocks side by side, then one above the other, both through FitSettingsWindowAs.
 * PlaceSettingsParts sets aside at the bottom what BelowScrolling counted there, so the two must
 * change together.
 */
#include "core/settings_fit.h"

#include <algorithm>

namespace ledgerix {

namespace {

// The part under the scrolling area: the status line with its gaps, and Save.
int BelowScrolling(int saveHeight, const UiScale& scale) {
    return scale.Px(kStatusGap + kStatusHeight + kStatusGap) + saveHeight;
}

}  // namespace

SettingsFit FitSettingsWindowAs(SettingsArrangement arrangement, const SettingsFitInput& input,
                                const UiScale& scale) {
    SettingsFit fit;
    fit.arrangement = arrangement;
    const bool beside = arrangement == SettingsArrangement::Beside;
    fit.addedLeft = beside ? kSettingsBlockWidth : 0;
    fit.addedTop = beside ? 0 : kSettingsBlockHeight;
    fit.contentWidth = scale.Px(fit.addedLeft + kAddedBlockWidth);
    fit.contentHeight = scale.Px(beside ? std::max(kSettingsBlockHeight, kAddedBlockHeight)
                                        : kSettingsBlockHeight + kAddedBlockHeight);
    const int most_width = std::max(0, input.available.width - input.frameWidth);
    const int most_height = std::max(0, input.available.height - input.frameHeight);
    const int under = BelowScrolling(input.saveHeight, scale);
    const int bar = input.scrollBarExtent;

    // A scroll bar taken for one direction may make the other one needed.
    bool down = fit.contentHeight + under > most_height;
    // With room for 950 x 490, a bar of 16, content of 940 x 392 and 104 under it, 496 > 490
    // scrolls down, and 940 + 16 > 950 then scrolls across too. The second round is for the
    // opposite order; a bar once needed stays needed, so two rounds settle it.
    bool across = fit.contentWidth + (down ? bar : 0) > most_width;
    down = fit.contentHeight + under + (across ? bar : 0) > most_height;
    across = fit.contentWidth + (down ? bar : 0) > most_width;
    fit.scrollsDown = down;
    fit.scrollsAcross = across;

    const int width = std::min(fit.contentWidth + (down ? bar : 0), most_width);
    const int height = std::min(fit.contentHeight + under + (across ? bar : 0), most_height);
    fit.window = {input.available.left + (most_width - width) / 2,
                  input.available.top + (most_height - height) / 2, width, height};
    return fit;
}

SettingsFit FitSettingsWindow(const SettingsFitInput& input, const UiScale& scale) {
    const SettingsFit beside = FitSettingsWindowAs(SettingsArrangement::Beside, input, scale);
    // Scrolling down alone does not reject this arrangement, but the width its bar takes can.
    if (!beside.scrollsAcross) return beside;
    return FitSettingsWindowAs(SettingsArrangement::Below, input, scale);
}

SettingsParts PlaceSettingsParts(int width, int height, int saveHeight, const UiScale& scale) {
    SettingsParts parts;
    parts.save = {0, height - saveHeight, width, saveHeight};
    // Worked upwards from Save: at 96 dpi, height 496 and Save 40 give tops 456 and 400, leaving
    // 392 to scroll.
    const int statusTop = parts.save.top - scale.Px(kStatusGap + kStatusHeight);
    const int left = scale.Px(kStatusLeft);
    parts.status = {left, statusTop, std::max(0, width - 2 * left), scale.Px(kStatusHeight)};
    parts.scrolling = {0, 0, width, std::max(0, statusTop - scale.Px(kStatusGap))};
    return parts;
}

}  // namespace ledgerix
