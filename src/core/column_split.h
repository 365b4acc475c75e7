#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ledgerix {

// The text after the column-th separator of the line, up to the next separator or the end of
// the line, as a view into the line. Empty when the line has fewer separators than that, and
// for a column of 0 or less. ColumnText is the same text, copied.
std::string_view ColumnView(std::string_view line, char separator, std::int32_t column);
std::string ColumnText(std::string_view line, char separator, std::int32_t column);

}  // namespace ledgerix
