#pragma once

#include <string_view>

namespace ledgerix {

enum class Mode { Setup, Service };

// The switch that selects service mode.
inline constexpr std::string_view kServiceSwitch = "/service";

// The mode chosen by the command line: service mode when the first argument is exactly
// "/service" (the whole argument, byte for byte); setup mode otherwise, also without any
// argument. Further arguments are ignored.
Mode SelectMode(int argc, const char* const* argv);

}  // namespace ledgerix
