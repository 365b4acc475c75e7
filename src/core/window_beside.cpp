/*
 * Works out a frame for a new window beside an existing one, and carries a frame between programs
 * as a command-line argument. BesideOption and ParseBesideOption share one prefix and field order,
 * so a change to either must be made in both. PlaceBeside keeps no state and works on plain
 * rectangles.
 */
#include "core/window_beside.h"

#include <algorithm>
#include <charconv>

namespace ledgerix {

namespace {

constexpr std::string_view kBeside = "--beside=";

}  // namespace

std::optional<ScaledRect> PlaceBeside(const ScaledRect& other, int width, int height,
                                      int leastWidth, const ScaledRect& available, int gap) {
    // Summed in 64 bits, since a coordinate plus a width may not fit in int.
    const long long right = static_cast<long long>(available.left) + available.width;
    const long long bottom = static_cast<long long>(available.top) + available.height;
    const long long roomRight = right - (static_cast<long long>(other.left) + other.width + gap);
    const long long roomLeft = static_cast<long long>(other.left) - gap - available.left;
    if (width <= 0 || height <= 0 || available.width <= 0 || available.height <= 0) {
        return std::nullopt;
    }
    ScaledRect place;
    // The height is capped first, so the upper bound of the clamp below cannot fall under the
    // area's top, which std::clamp requires.
    place.height = std::min(height, available.height);
    place.top =
        static_cast<int>(std::clamp<long long>(other.top, available.top, bottom - place.height));
    // With an area 0 to 1920 wide, the other window at 1000 and 600 wide, and a gap of 10, the
    // right has 310 and the left 990. A width of 500 goes left, at 490; a width of 1200 also goes
    // left, narrowed to 990.
    const bool onRight = roomRight >= width || (roomLeft < width && roomRight >= roomLeft);
    const long long room = onRight ? roomRight : roomLeft;
    // At least 1 is asked for, so a leastWidth of 0 or less cannot let through an empty or
    // negative width.
    if (room < std::max(1, leastWidth)) return std::nullopt;
    place.width = static_cast<int>(std::min<long long>(width, room));
    place.left = onRight ? other.left + other.width + gap : other.left - gap - place.width;
    return place;
}

std::string BesideOption(const ScaledRect& frame) {
    return std::string(kBeside) + std::to_string(frame.left) + "," + std::to_string(frame.top) +
           "," + std::to_string(frame.width) + "," + std::to_string(frame.height);
}

std::optional<ScaledRect> ParseBesideOption(std::string_view argument) {
    if (!argument.starts_with(kBeside)) return std::nullopt;
    argument.remove_prefix(kBeside.size());
    int values[4] = {};
    const char* at = argument.data();
    const char* const end = argument.data() + argument.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at == end || *at != ',') return std::nullopt;
            ++at;
        }
        // from_chars takes a minus sign but no leading space or plus, and reports a number beyond
        // int as an error.
        const auto [next, error] = std::from_chars(at, end, values[i]);
        if (error != std::errc() || next == at) return std::nullopt;
        at = next;
    }
    if (at != end || values[2] <= 0 || values[3] <= 0) return std::nullopt;
    return ScaledRect{values[0], values[1], values[2], values[3]};
}

}  // namespace ledgerix
