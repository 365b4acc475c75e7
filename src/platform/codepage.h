#pragma once

#include <string>
#include <string_view>

namespace ledgerix {

// Conversion between the program's 8-bit strings (in the locale's character set, normally
// UTF-8) and UTF-16, the form that registry texts are stored in.
class CodePage {
public:
    virtual ~CodePage() = default;
    virtual std::u16string ToUtf16(std::string_view text) const = 0;
    virtual std::string FromUtf16(std::u16string_view text) const = 0;
};

}  // namespace ledgerix
