#pragma once

#include <string_view>

namespace ledgerix {

enum class Mode { Setup, Service, History };

// The switch that selects service mode.
inline constexpr std::string_view kServiceSwitch = "/service";
// The switch that opens the history window.
inline constexpr std::string_view kHistorySwitch = "/history";

// The mode chosen by the command line: service mode when the first argument is exactly
// "/service", the history window when it is exactly "/history" (the whole argument, byte for
// byte); setup mode otherwise, also without any argument. Further arguments are ignored.
Mode SelectMode(int argc, const char* const* argv);

}  // namespace ledgerix
