#pragma once

#include <string>
#include <string_view>

namespace ledgerix {

// Text for a one-line message: every control character (NUL, line breaks, tab, escape,
// DEL ...) written as \0, \n, \r, \t or \xHH, so that a name from a file, a hive or the
// command line can neither break the line nor be cut short. Everything else, UTF-8 included,
// stays as it is; a text without control characters comes back unchanged.
std::string OneLine(std::string_view text);

}  // namespace ledgerix
