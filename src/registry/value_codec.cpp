#include <bit>
#include <cstdint>

#include "registry/hive.h"

namespace ledgerix::registry {

std::vector<std::uint8_t> EncodeSz(std::u16string_view text) {
    std::vector<std::uint8_t> data;
    data.reserve(2 * (text.size() + 1));
    for (const char16_t c : text) {
        data.push_back(static_cast<std::uint8_t>(c & 0xFF));
        data.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

// The text ends at its first NUL: for text stored as it should be, that is the last character.
// Text stored without its NUL keeps every character, and nothing after an early NUL reaches
// a caller that would cut the text there anyway (a path handed to the system).
std::optional<std::u16string> DecodeSz(std::span<const std::uint8_t> data) {
    if (data.size() % 2 != 0) return std::nullopt;
    std::u16string text;
    text.reserve(data.size() / 2);
    for (std::size_t i = 0; i < data.size(); i += 2) {
        const auto c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == u'\0') break;
        text.push_back(c);
    }
    return text;
}

std::vector<std::uint8_t> EncodeDword(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

std::vector<std::uint8_t> EncodeDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::vector<std::uint8_t> data(8);
    for (std::size_t i = 0; i < 8; ++i) data[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return data;
}

}  // namespace ledgerix::registry
