#pragma once

#include <stdexcept>
#include <string>

namespace ledgerix::regtool {

// A failure to report on one line of stderr; the tool then ends with status 1.
class ToolError : public std::runtime_error {
  public:
    explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace ledgerix::regtool
