#pragma once

#include <cstdint>
#include <string_view>

namespace ledgerix {

// A 64-bit hash of some bytes (FNV-1a), to know again bytes seen before without keeping them.
// Not for bytes chosen to collide: a log is the dialer's, not an adversary's.
inline constexpr std::uint64_t kContentHashStart = 0xcbf29ce484222325ULL;

inline std::uint64_t ContentHash(std::string_view bytes, std::uint64_t hash = kContentHashStart) {
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace ledgerix
