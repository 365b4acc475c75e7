#pragma once

#include <stdexcept>
#include <string>

#include "core/one_line.h"

namespace ledgerix::regtool {

// A failure to report on one line of stderr; the tool then ends with status 1. Whatever
// names the message quotes, its control characters (a NUL or a line break in a key or value
// name, a file name, an argument) are written as escapes, so it stays one whole line.
class ToolError : public std::runtime_error {
  public:
    explicit ToolError(const std::string& message) : std::runtime_error(OneLine(message)) {}
};

}  // namespace ledgerix::regtool
