/*
 * Fixes the exact bytes that the value encoders give and what DecodeSz makes of good, cut and
 * odd-sized data. Expected bytes are spelled out one by one, so the checks hold whatever the byte
 * order of the machine.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "registry/hive.h"

namespace ledgerix::registry {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EncodeSz, IsUtf16LittleEndianWithOneNul) {
    EXPECT_EQ(EncodeSz(u""), (Bytes{0, 0}));
    EXPECT_EQ(EncodeSz(u"/a"), (Bytes{'/', 0, 'a', 0, 0, 0}));
    // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00, each stored low byte first.
    EXPECT_EQ(EncodeSz(u"\u0416\U0001F600"),  // a Cyrillic letter and a surrogate pair
              (Bytes{0x16, 0x04, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
}

TEST(DecodeSz, TakesTheTextBeforeTheNul) {
    struct Case {
        Bytes data;
        std::optional<std::u16string> text;
    } cases[] = {
        {{}, u""},
        {{0, 0}, u""},
        {{'a', 0, 'b', 0, 0, 0}, u"ab"},
        {{0x16, 0x04, 0, 0}, u"\u0416"},
        {{'a', 0, 'b', 0}, u"ab"},             // stored without its NUL: nothing is lost
        {{'a', 0, 0, 0, 'b', 0, 0, 0}, u"a"},  // nothing after an early NUL
        {{'a', 0, 0}, std::nullopt},           // odd byte count
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeSz(c.data), c.text) << ::testing::PrintToString(c.data);
    }
    EXPECT_EQ(DecodeSz(EncodeSz(u"C:\\path with blanks\\kam.log")),
              u"C:\\path with blanks\\kam.log");
}

TEST(EncodeDword, IsLittleEndian) {
    EXPECT_EQ(EncodeDword(0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(EncodeDword(300), (Bytes{0x2C, 0x01, 0, 0}));
    EXPECT_EQ(EncodeDword(0xFFFFFFFBu), (Bytes{0xFB, 0xFF, 0xFF, 0xFF}));  // -5
    EXPECT_EQ(EncodeDword(0x12345678u), (Bytes{0x78, 0x56, 0x34, 0x12}));
}

TEST(EncodeDouble, IsTheEightBytesOfTheDoubleLittleEndian) {
    EXPECT_EQ(EncodeDouble(1.0), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    // Minus zero equals zero when compared as a number; only the top bit of the last byte tells
    // them apart.
    EXPECT_EQ(EncodeDouble(-0.0), (Bytes{0, 0, 0, 0, 0, 0, 0, 0x80}));
    // A signalling NaN with a payload keeps every bit.
    const double nan = std::bit_cast<double>(std::uint64_t{0x7FF0000000000A5Bu});
    // Turning the NaN quiet on the way would change the seventh byte from F0 to F8.
    EXPECT_EQ(EncodeDouble(nan), (Bytes{0x5B, 0x0A, 0, 0, 0, 0, 0xF0, 0x7F}));
}

}  // namespace
}  // namespace ledgerix::registry
