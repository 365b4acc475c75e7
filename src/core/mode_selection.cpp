/*
 * Maps the first argument to a mode; a missing or null one becomes empty text, matches neither
 * switch and gives setup.
 */
#include "core/mode_selection.h"

namespace ledgerix {

Mode SelectMode(int argc, const char* const* argv) {
    const std::string_view first = argc > 1 && argv[1] != nullptr ? argv[1] : "";
    if (first == kServiceSwitch) return Mode::Service;
    if (first == kHistorySwitch) return Mode::History;
    return Mode::Setup;
}

}  // namespace ledgerix
