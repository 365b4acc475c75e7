/*
 * Hops from separator to separator with memchr to find a column's start, then once more for its
 * end; the copying form wraps the view.
 */
#include <cstring>

#include "core/column_split.h"

namespace ledgerix {

std::string_view ColumnView(std::string_view line, char separator, std::int32_t column) {
    if (column <= 0) return {};
    const char* p = line.data();
    const char* const end = p + line.size();
    for (std::int32_t n = 0; n < column; ++n) {
        const void* found = std::memchr(p, separator, static_cast<std::size_t>(end - p));
        if (found == nullptr) return {};
        // For "a b c" and column 1, p lands on "b". After a separator that ends the line, p equals
        // end and the column is empty.
        p = static_cast<const char*>(found) + 1;
    }
    const void* next = std::memchr(p, separator, static_cast<std::size_t>(end - p));
    const char* stop = next != nullptr ? static_cast<const char*>(next) : end;
    return {p, static_cast<std::size_t>(stop - p)};
}

std::string ColumnText(std::string_view line, char separator, std::int32_t column) {
    return std::string(ColumnView(line, separator, column));
}

}  // namespace ledgerix
