#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ledgerix::ussd {

// Appends one line to the dialer log the way Ledgerix asks of a dialer: opened with O_APPEND
// (made, mode 0600, when missing), an exclusive flock held around one write of the whole
// line. A write that stops short is cut off again, so the log never holds half a line.
// Only a regular file is written to. None on success, else why not.
std::optional<std::string> AppendLine(const std::string& path, std::string_view line);

}  // namespace ledgerix::ussd
