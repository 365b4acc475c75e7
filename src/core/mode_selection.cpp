#include "core/mode_selection.h"

namespace ledgerix {

Mode SelectMode(int argc, const char* const* argv) {
    const std::string_view first = argc > 1 && argv[1] != nullptr ? argv[1] : "";
    return first == kServiceSwitch ? Mode::Service : Mode::Setup;
}

}  // namespace ledgerix
