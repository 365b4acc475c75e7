#pragma once

#include <string>

#include "platform/codepage.h"

namespace ledgerix {

// Conversion through iconv between a character set and UTF-16. Nothing that fails to convert
// is dropped or stops the conversion: each byte that is not part of a valid character becomes
// U+FFFD on the way to UTF-16, and each UTF-16 unit that is a lone surrogate, or each
// character the set cannot hold, becomes "?" on the way back.
class LinuxCodePage : public CodePage {
  public:
    // The character set is an iconv name; ASCII (the "C" locale's set) is widened to UTF-8,
    // as the rest of the system (Qt among it) does, so that texts beyond ASCII survive.
    explicit LinuxCodePage(std::string charset = "UTF-8");
    void SetCharset(std::string charset);
    const std::string& Charset() const { return charset_; }

    std::u16string ToUtf16(std::string_view text) const override;
    std::string FromUtf16(std::u16string_view text) const override;

  private:
    std::string charset_;
};

}  // namespace ledgerix
