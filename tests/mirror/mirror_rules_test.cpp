// The mirror's rules in the core: what the desktop's notification server is given for a
// notification, whether it is given anything, and the setting in the hive.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/datetime.h"
#include "core/notification_mirror.h"
#include "core/notification_model.h"
#include "platform/fakes/fake_platform.h"
#include "registry/hive.h"
#include "store/service_store.h"
#include "store/settings_store.h"
#include "store_fixture.h"

namespace ledgerix {
namespace {

using registry::ValueType;
using store::StoreStatus;

DaysSince1899 At(int y, int mo, int d, int h = 0) {
    return DaysSince1899Of(CalendarTime{y, mo, d, h, 0, 0, 0});
}

// The window's notification as the cycle takes it, mirrored: the summary names the program
// and the balance, the body says what changed since the last one shown and until when the
// payment keeps the account, and the payment warning makes it critical and is said too.
TEST(MirrorTexts, CarryWhatTheWindowShowsAndTheWarningAsUrgency) {
    const struct {
        const char* what;
        double shown;
        const char* payment;
        DaysSince1899 now;
        MirrorTexts expected;
    } cases[] = {
        {"a debit",
         100.0,
         "25.03.2011",
         At(2011, 3, 1),
         {"Ledgerix: Баланс: 87,5 руб", "Списано: 12,5 руб\nДата действия платежа: 25.03.2011",
          kNormalUrgency}},
        {"a top-up since the last one shown",
         50.0,
         "25.03.2011",
         At(2011, 3, 1),
         {"Ledgerix: Баланс: 87,5 руб",
          "Счет пополнен на: 37,5 руб\nДата действия платежа: 25.03.2011", kNormalUrgency}},
        {"no date",
         87.5,
         "next week",
         At(2011, 3, 1),
         {"Ledgerix: Баланс: 87,5 руб", "Нет изменений\nДата действия платежа: нет данных",
          kNormalUrgency}},
        {"the payment runs out",
         100.0,
         "25.03.2011",
         At(2011, 3, 24, 12),
         {"Ledgerix: Баланс: 87,5 руб",
          "Списано: 12,5 руб\nДата действия платежа: 25.03.2011\nСрок платежа заканчивается",
          kCriticalUrgency}},
    };
    for (const auto& c : cases) {
        fakes::FakePlatform platform;
        ServiceState state;
        state.services = platform.services;
        state.hivePath = registry::HivePath();
        state.balance.current = 87.5;
        state.balance.shown = c.shown;
        state.balance.paymentDateText = c.payment;
        state.separators = {',', ' '};
        const MirrorTexts texts = MirrorOf(TakeNotification(state, c.now));
        EXPECT_EQ(texts.summary, c.expected.summary) << c.what;
        EXPECT_EQ(texts.body, c.expected.body) << c.what;
        EXPECT_EQ(int{texts.urgency}, int{c.expected.urgency}) << c.what;
    }
}

TEST(MirrorWanted, TheStoredSettingDecidesElseTheScreenReader) {
    const struct {
        std::optional<bool> stored;
        bool screenReader;
        bool mirrored;
    } cases[] = {
        {std::nullopt, false, false}, {std::nullopt, true, true}, {false, false, false},
        {false, true, false},         {true, false, true},        {true, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MirrorWanted(c.stored, c.screenReader), c.mirrored)
            << "stored " << (c.stored ? (*c.stored ? "1" : "0") : "nothing") << ", screen reader "
            << c.screenReader;
    }
}

class MirrorSettingTest : public testing::StoreTest {};

// Only a DWORD is the setting; anything else under its name is as if nothing were stored,
// and so is a hive without it.
TEST_F(MirrorSettingTest, ReadsTheStoredDwordAndNothingElse) {
    const struct {
        const char* what;
        std::optional<ValueType> type;
        std::vector<std::uint8_t> data;
        StoreStatus status;
        std::optional<bool> read;
    } cases[] = {
        {"absent", std::nullopt, {}, StoreStatus::Default, std::nullopt},
        {"0", ValueType::Dword, registry::EncodeDword(0), StoreStatus::Done, false},
        {"1", ValueType::Dword, registry::EncodeDword(1), StoreStatus::Done, true},
        {"another number", ValueType::Dword, registry::EncodeDword(7), StoreStatus::Done, true},
        {"text", ValueType::Sz, registry::EncodeSz(u"1"), StoreStatus::Default, std::nullopt},
        {"8 bytes",
         ValueType::Binary,
         {1, 0, 0, 0, 0, 0, 0, 0},
         StoreStatus::Default,
         std::nullopt},
    };
    for (const auto& c : cases) {
        registry::KeyId key = -1;
        {
            auto hive = OpenKey(key);
            ASSERT_TRUE(hive);
            hive->DeleteValue(key, store::kMirrorNotifications);
            if (c.type) {
                ASSERT_TRUE(hive->SetValue(key, store::kMirrorNotifications, *c.type, c.data));
            }
        }
        std::optional<bool> read = !c.read.value_or(false);
        EXPECT_EQ(ReadMirrorNotifications(read, store::AtHive(registry::HivePath())), c.status)
            << c.what;
        EXPECT_EQ(read, c.read) << c.what;

        // The service takes it at start, beside the other settings.
        ServiceState state;
        state.services = platform.services;
        state.hivePath = registry::HivePath();
        state.settings.mirrorNotifications = !c.read.value_or(false);
        LoadServiceStore(state, 45000.0);
        EXPECT_FALSE(state.owed.Any()) << c.what;
        EXPECT_EQ(state.settings.mirrorNotifications, c.read) << c.what;
    }
}

TEST_F(MirrorSettingTest, IsStoredAsADwordOfOneOrZero) {
    for (const bool mirror : {true, false, true}) {
        ASSERT_EQ(WriteMirrorNotifications(mirror, store::AtHive(registry::HivePath())),
                  StoreStatus::Done);
        const auto stored = Stored(store::kMirrorNotifications);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, ValueType::Dword);
        EXPECT_EQ(stored->data, registry::EncodeDword(mirror ? 1 : 0));
        std::optional<bool> read;
        EXPECT_EQ(ReadMirrorNotifications(read, store::AtHive(registry::HivePath())),
                  StoreStatus::Done);
        EXPECT_EQ(read, mirror);
    }
}

}  // namespace
}  // namespace ledgerix
