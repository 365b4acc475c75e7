#include "platform/linux/linux_codepage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

namespace ledgerix {

namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr char16_t kReplacement = u'\uFFFD';

// One iconv descriptor for the life of one conversion.
class Converter {
  public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter() {
        if (Valid()) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; returns -1 with errno as iconv sets it, or 0.
    int Step(char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
        return iconv(handle_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ? -1
                                                                                            : 0;
    }
    void Reset() { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

  private:
    iconv_t handle_;
};

bool IsAsciiName(const std::string& name) {
    return name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII" || name.empty();
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

LinuxCodePage::LinuxCodePage(std::string charset) {
    SetCharset(std::move(charset));
}

void LinuxCodePage::SetCharset(std::string charset) {
    charset_ = IsAsciiName(charset) ? std::string("UTF-8") : std::move(charset);
}

std::u16string LinuxCodePage::ToUtf16(std::string_view text) const {
    std::u16string result;
    if (text.empty()) return result;
    Converter converter(kUtf16, charset_.c_str());
    if (!converter.Valid()) {
        // An unknown set: keep ASCII, mark the rest.
        for (char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            result.push_back(byte < 0x80 ? static_cast<char16_t>(byte) : kReplacement);
        }
        return result;
    }
    std::string input(text);
    char* in = input.data();
    std::size_t inLeft = input.size();
    // Each byte gives at most one UTF-16 unit in every set iconv knows but a few with
    // combining output; the loop grows the buffer when that is not enough.
    std::u16string buffer(input.size() + 4, u'\0');
    while (inLeft > 0) {
        char* out = reinterpret_cast<char*>(buffer.data());
        std::size_t outLeft = buffer.size() * sizeof(char16_t);
        const int status = converter.Step(in, inLeft, out, outLeft);
        const int error = errno;
        const std::size_t produced = buffer.size() - outLeft / sizeof(char16_t);
        result.append(buffer.data(), produced);
        if (status == 0) break;
        if (error == E2BIG) {
            if (produced == 0) buffer.resize(buffer.size() * 2);
            continue;
        }
        // EILSEQ (a byte that starts no valid character) or EINVAL (a character cut short at
        // the end): that one byte becomes the replacement and the conversion carries on.
        result.push_back(kReplacement);
        ++in;
        --inLeft;
        converter.Reset();
    }
    return result;
}

std::string LinuxCodePage::FromUtf16(std::u16string_view text) const {
    std::string result;
    if (text.empty()) return result;
    Converter converter(charset_.c_str(), kUtf16);
    std::u16string input(text);
    std::size_t position = 0;  // in units
    std::string buffer(input.size() * 4 + 8, '\0');
    while (position < input.size()) {
        // Hand iconv only a stretch without bad surrogates, so that its errors mean "the set
        // cannot hold this character" and the stretch's end is where a bad unit sits.
        std::size_t end = position;
        while (end < input.size()) {
            const char16_t unit = input[end];
            if (IsHighSurrogate(unit)) {
                if (end + 1 < input.size() && IsLowSurrogate(input[end + 1])) {
                    end += 2;
                    continue;
                }
                break;
            }
            if (IsLowSurrogate(unit)) break;
            ++end;
        }
        if (end == position) {
            result.push_back('?');
            ++position;
            continue;
        }
        if (!converter.Valid()) {
            for (std::size_t i = position; i < end; ++i) {
                if (IsHighSurrogate(input[i])) ++i;
                result.push_back(input[i] < 0x80 ? static_cast<char>(input[i]) : '?');
            }
            position = end;
            continue;
        }
        char* in = reinterpret_cast<char*>(input.data() + position);
        std::size_t inLeft = (end - position) * sizeof(char16_t);
        while (inLeft > 0) {
            char* out = buffer.data();
            std::size_t outLeft = buffer.size();
            const int status = converter.Step(in, inLeft, out, outLeft);
            const int error = errno;
            result.append(buffer.data(), buffer.size() - outLeft);
            if (status == 0) break;
            if (error == E2BIG) {
                if (outLeft == buffer.size()) buffer.resize(buffer.size() * 2);
                continue;
            }
            // A character the set has no place for: one "?" for the whole character.
            const auto* unit = reinterpret_cast<const char16_t*>(in);
            const std::size_t units =
                inLeft >= 2 * sizeof(char16_t) && IsHighSurrogate(unit[0]) ? 2 : 1;
            result.push_back('?');
            in += units * sizeof(char16_t);
            inLeft -= units * sizeof(char16_t);
            converter.Reset();
        }
        // Flush any shift state the set keeps.
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        char* none = nullptr;
        std::size_t noneLeft = 0;
        converter.Step(none, noneLeft, out, outLeft);
        result.append(buffer.data(), buffer.size() - outLeft);
        position = end;
    }
    return result;
}

}  // namespace ledgerix
