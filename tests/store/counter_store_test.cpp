#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "store/counter_store.h"
#include "store_fixture.h"

namespace ledgerix {
namespace {

using registry::EncodeDouble;
using registry::EncodeDword;
using registry::Value;
using registry::ValueType;
using Bytes = std::vector<std::uint8_t>;

class CounterStore : public testing::StoreTest {};

double FromBits(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

// The 8 bytes go to the hive and come back unchanged, whatever the double holds.
TEST_F(CounterStore, DoublesMakeTheRoundTripBitForBit) {
    const std::uint64_t patterns[] = {
        std::bit_cast<std::uint64_t>(-12.5),
        std::bit_cast<std::uint64_t>(0.1),
        std::bit_cast<std::uint64_t>(45123.999988425926),  // a date-time a moment before midnight
        std::bit_cast<std::uint64_t>(-0.0),
        std::bit_cast<std::uint64_t>(1e300),
        std::bit_cast<std::uint64_t>(std::numeric_limits<double>::denorm_min()),
        std::bit_cast<std::uint64_t>(-std::numeric_limits<double>::infinity()),
        0x7FF8000000000000u,  // quiet NaN
        0x7FF0000000000A5Bu,  // signalling NaN with a payload
        0xFFF8000000000001u,  // negative quiet NaN with a payload
    };
    for (const std::uint64_t bits : patterns) {
        SCOPED_TRACE(::testing::Message() << std::hex << bits);
        StoreSpentOnCountingDay(FromBits(bits), store::AtHive(registry::HivePath()));
        StoreCountingDay(FromBits(~bits), store::AtHive(registry::HivePath()));
        EXPECT_EQ(Stored("lastcountminus"),
                  (Value{ValueType::Binary, EncodeDouble(FromBits(bits))}));
        EXPECT_EQ(Stored("lastcountdate"),
                  (Value{ValueType::Binary, EncodeDouble(FromBits(~bits))}));
        EXPECT_EQ(
            std::bit_cast<std::uint64_t>(GetLastCountMinus(store::AtHive(registry::HivePath()))),
            bits);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(GetLastCountDate(
                      LocalNow(platform.clock), store::AtHive(registry::HivePath()))),
                  ~bits);
    }
}

// Anything but a REG_BINARY of exactly 8 bytes is no double: the default comes back, which
// for the date is the moment passed in.
TEST_F(CounterStore, ValuesThatAreNotEightBinaryBytesGiveTheDefaults) {
    const struct {
        const char* what;
        ValueType type;
        Bytes data;
    } cases[] = {
        {"16 bytes", ValueType::Binary, Bytes(16, 0x11)},
        {"9 bytes", ValueType::Binary, Bytes(9, 0x11)},
        {"7 bytes", ValueType::Binary, Bytes(7, 0x11)},
        {"0 bytes", ValueType::Binary, {}},
        {"REG_DWORD", ValueType::Dword, EncodeDword(7)},
        {"REG_DWORD of 8 bytes", ValueType::Dword, EncodeDouble(7.0)},
        {"REG_SZ of 8 bytes", ValueType::Sz, EncodeDouble(7.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Plant("lastcountminus", c.type, c.data);
        Plant("lastcountdate", c.type, c.data);
        platform.clock.AdvanceMs(1500);
        EXPECT_EQ(GetLastCountMinus(store::AtHive(registry::HivePath())), 0.0);
        EXPECT_EQ(GetLastCountDate(LocalNow(platform.clock), store::AtHive(registry::HivePath())),
                  LocalNow(platform.clock));
    }
}

TEST_F(CounterStore, AnOverlongValueIsReplacedByEightBytes) {
    Plant("lastcountdate", ValueType::Binary, Bytes(16, 0x11));
    StoreCountingDay(45000.5, store::AtHive(registry::HivePath()));
    EXPECT_EQ(Stored("lastcountdate"), (Value{ValueType::Binary, EncodeDouble(45000.5)}));
    EXPECT_EQ(GetLastCountDate(LocalNow(platform.clock), store::AtHive(registry::HivePath())),
              45000.5);
}

TEST_F(CounterStore, EachWriterStoresItsOwnValueOnly) {
    StoreSpentOnCountingDay(12.5, store::AtHive(registry::HivePath()));
    EXPECT_FALSE(Stored("lastcountdate"));
    EXPECT_EQ(GetLastCountDate(LocalNow(platform.clock), store::AtHive(registry::HivePath())),
              LocalNow(platform.clock));
    StoreCountingDay(45000.5, store::AtHive(registry::HivePath()));
    EXPECT_EQ(GetLastCountMinus(store::AtHive(registry::HivePath())), 12.5);
    EXPECT_EQ(GetLastCountDate(LocalNow(platform.clock), store::AtHive(registry::HivePath())),
              45000.5);
}

}  // namespace
}  // namespace ledgerix
