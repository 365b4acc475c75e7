#include <gtest/gtest.h>

#include <limits>

#include "store/settings_store.h"
#include "store_fixture.h"

namespace ledgerix {
namespace {

using registry::EncodeDword;
using registry::EncodeSz;
using registry::Value;
using registry::ValueType;
using Bytes = std::vector<std::uint8_t>;

class SettingsStore : public testing::StoreTest {};

TEST_F(SettingsStore, LogPathIsStoredAsTextWithItsNulAndReadBack) {
    const struct {
        std::string path;
        std::u16string stored;
    } cases[] = {
        {"/home/u/kam.log", u"/home/u/kam.log"},
        {"", u""},  // a single NUL, 2 bytes
        {"/home/u/my logs/kam 1.log", u"/home/u/my logs/kam 1.log"},
        {"/home/пользователь/журнал.log", u"/home/пользователь/журнал.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        WriteLogPath(c.path, codePage(), store::AtHive(registry::HivePath()));
        EXPECT_EQ(Stored("logpath"), (Value{ValueType::Sz, EncodeSz(c.stored)}));
        EXPECT_EQ(Stored("logpath")->data.size(), 2 * (c.stored.size() + 1));
        EXPECT_EQ(GetLogPath(codePage(), store::AtHive(registry::HivePath())), c.path);
    }
}

// What GetLogPath makes of the values it may find.
TEST_F(SettingsStore, LogPathReadingRules) {
    const struct {
        const char* what;
        ValueType type;
        Bytes data;
        std::string path;
    } cases[] = {
        {"REG_SZ", ValueType::Sz, EncodeSz(u"/a/kam.log"), "/a/kam.log"},
        {"REG_EXPAND_SZ, not expanded", ValueType::ExpandSz, EncodeSz(u"%HOME%/kam.log"),
         "%HOME%/kam.log"},
        {"REG_SZ of 0 bytes", ValueType::Sz, {}, ""},
        {"REG_DWORD", ValueType::Dword, EncodeDword(0x0041002F), ""},
        {"REG_BINARY holding text", ValueType::Binary, EncodeSz(u"/a/kam.log"), ""},
        {"REG_DWORD of 0 bytes", ValueType::Dword, {}, ""},
        {"odd byte count", ValueType::Sz, {'/', 0, 'a'}, ""},
        {"REG_SZ stored without its NUL", ValueType::Sz, {'/', 0, 'a', 0}, "/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Plant("logpath", c.type, c.data);
        EXPECT_EQ(GetLogPath(codePage(), store::AtHive(registry::HivePath())), c.path);
    }
}

TEST_F(SettingsStore, ALogPathOfAnotherTypeIsReplacedByText) {
    Plant("logpath", ValueType::Dword, EncodeDword(5));
    EXPECT_EQ(GetLogPath(codePage(), store::AtHive(registry::HivePath())), "");
    WriteLogPath("/a/kam.log", codePage(), store::AtHive(registry::HivePath()));
    EXPECT_EQ(Stored("logpath"), (Value{ValueType::Sz, EncodeSz(u"/a/kam.log")}));
    EXPECT_EQ(GetLogPath(codePage(), store::AtHive(registry::HivePath())), "/a/kam.log");
}

TEST_F(SettingsStore, RubDayIsStoredAsASigned32BitDword) {
    const struct {
        std::int32_t value;
        Bytes stored;
    } cases[] = {
        {300, {0x2C, 0x01, 0, 0}},
        {0, {0, 0, 0, 0}},
        {-5, {0xFB, 0xFF, 0xFF, 0xFF}},
        {std::numeric_limits<std::int32_t>::min(), {0, 0, 0, 0x80}},
        {std::numeric_limits<std::int32_t>::max(), {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        WriteRubDay(c.value, store::AtHive(registry::HivePath()));
        EXPECT_EQ(Stored("rubday"), (Value{ValueType::Dword, c.stored}));
        EXPECT_EQ(GetRubDay(store::AtHive(registry::HivePath())), c.value);
    }
}

TEST_F(SettingsStore, RubDayOfAnotherTypeOrSizeReadsAsZero) {
    const struct {
        const char* what;
        ValueType type;
        Bytes data;
    } cases[] = {
        {"REG_SZ", ValueType::Sz, EncodeSz(u"300")},
        {"REG_EXPAND_SZ", ValueType::ExpandSz, EncodeSz(u"300")},
        {"REG_BINARY of 4 bytes", ValueType::Binary, EncodeDword(300)},
        {"REG_DWORD of 2 bytes", ValueType::Dword, {0x2C, 0x01}},
        {"REG_DWORD of 8 bytes", ValueType::Dword, {0x2C, 0x01, 0, 0, 0, 0, 0, 0}},
        {"REG_DWORD of 0 bytes", ValueType::Dword, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Plant("rubday", c.type, c.data);
        EXPECT_EQ(GetRubDay(store::AtHive(registry::HivePath())), 0);
    }
}

TEST_F(SettingsStore, KeyAndValueNamesIgnoreLetterCase) {
    {
        auto hive = registry::Hive::Open(hivePath, registry::Hive::Mode::Write);
        ASSERT_TRUE(hive && hive->CreateKey("SOFTWARE\\TornVale\\Ledgerix"));
        const auto key = hive->OpenKey("SOFTWARE\\TornVale\\Ledgerix");
        ASSERT_TRUE(key);
        ASSERT_TRUE(hive->SetValue(*key, "LogPath", ValueType::Sz, EncodeSz(u"/old.log")));
        ASSERT_TRUE(hive->SetValue(*key, "RUBDAY", ValueType::Dword, EncodeDword(120)));
    }
    EXPECT_EQ(GetLogPath(codePage(), store::AtHive(registry::HivePath())), "/old.log");
    EXPECT_EQ(GetRubDay(store::AtHive(registry::HivePath())), 120);

    WriteLogPath("/new.log", codePage(), store::AtHive(registry::HivePath()));
    EXPECT_EQ(GetLogPath(codePage(), store::AtHive(registry::HivePath())), "/new.log");
    registry::KeyId key = -1;
    auto hive = OpenKey(key);
    ASSERT_TRUE(hive);
    EXPECT_EQ(hive->Values(key).size(), 2u);  // the same values, no second set
    EXPECT_EQ(hive->SubKeys(*hive->OpenKey("")), std::vector<std::string>{"SOFTWARE"});
}

}  // namespace
}  // namespace ledgerix
