#include "core/one_line.h"

namespace ledgerix {

std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            line.push_back(c);
            continue;
        }
        switch (c) {
            case '\0':
                line += "\\0";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\t':
                line += "\\t";
                break;
            default: {
                const char* digits = "0123456789abcdef";
                line += "\\x";
                line.push_back(digits[byte >> 4]);
                line.push_back(digits[byte & 0x0F]);
            }
        }
    }
    return line;
}

}  // namespace ledgerix
