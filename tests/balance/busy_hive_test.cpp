// Another process holds the hive for longer than a call waits (a backup, the hive tool in a
// script): at the start of the service, at the counter's read, and at a debit. Nothing is
// lost, the log keeps its lines meanwhile, and the counter in the hive ends right.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/log_reading.h"
#include "core/main_form_ops.h"
#include "core/service_store.h"
#include "core/shared_state.h"
#include "core/store_key.h"
#include "hive_lock_holder.h"
#include "platform/fakes/fake_platform.h"
#include "registry/hive.h"
#include "test_support.h"

namespace ledgerix {
namespace {

using testing::Line;
using testing::ReadFile;
using testing::WriteFile;

constexpr CalendarTime kCountingDayBegan{2026, 3, 10, 8, 0, 0, 0};

class BusyHive : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::ResetBalanceState();
        store::BusyWaitMs = 50;
        platform.clock.Set(CalendarTime{2026, 3, 10, 12, 0, 0, 0});
        auto key = store::StoreKey::CreateAndOpen();
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->WriteText(store::kLogPath, std::u16string(log.begin(), log.end())));
        ASSERT_TRUE(key->WriteInt32(store::kRubDay, 100));
        ASSERT_TRUE(key->WriteDouble(store::kLastCountMinus, 50.0));
        ASSERT_TRUE(key->WriteDouble(store::kLastCountDate, EncodeDateTime(kCountingDayBegan)));
    }
    void TearDown() override {
        store::BusyWaitMs = registry::Hive::kDefaultBusyTimeoutMs;
        testing::ResetBalanceState();
        LogPath.clear();
        RubDay = 0;
    }

    static std::optional<double> Stored() {
        const auto key = store::StoreKey::OpenExisting();
        return key ? key->ReadDouble(store::kLastCountMinus) : std::nullopt;
    }

    fakes::FakePlatform platform;
    testing::TempDir dir;
    std::string hivePath = dir.Path("registry.db");
    testing::ScopedEnv hive{"LEDGERIX_REGISTRY", hivePath};
    std::string log = dir.Path("kam.log");
};

TEST_F(BusyHive, AtTheStartTheSettingsAndTheCounterAreReadLater) {
    std::optional<testing::LockHolder> holder(hivePath);
    ASSERT_TRUE(holder->held());
    LoadServiceStore();
    EXPECT_TRUE(StoreOwed.settings);
    EXPECT_EQ(LogPath, "");

    CurrentBalance = 100.0;
    const std::string content = Line("90") + "\n" + Line("80") + "\n";
    WriteFile(log, content);
    for (int poll = 0; poll < 3; ++poll) EXPECT_FALSE(TMainFormOps::CheckLogChanges());
    EXPECT_EQ(ReadFile(log), content);

    holder.reset();
    EXPECT_TRUE(TMainFormOps::CheckLogChanges());
    EXPECT_EQ(LogPath, log);
    EXPECT_EQ(RubDay, 100);
    EXPECT_EQ(LastCountMinus, 70.0);
    EXPECT_EQ(Stored(), 70.0);
    EXPECT_EQ(ReadFile(log), "");
    EXPECT_FALSE(StoreOwed.Any());
}

// The counter could not be read: it is never written over, and the log waits.
TEST_F(BusyHive, ACounterNotReadIsNeverWrittenOver) {
    LoadServiceStore();
    ASSERT_EQ(LastCountMinus, 50.0);
    StoreOwed.counter = true;  // as if the hive had been busy at the counter's read
    LastCountMinus = 0.0;
    std::optional<testing::LockHolder> holder(hivePath);
    ASSERT_TRUE(holder->held());

    CurrentBalance = 100.0;
    WriteFile(log, Line("90") + "\n");
    EXPECT_FALSE(TMainFormOps::CheckLogChanges());
    EXPECT_EQ(ReadFile(log), Line("90") + "\n");

    holder.reset();
    EXPECT_EQ(Stored(), 50.0);
    EXPECT_TRUE(TMainFormOps::CheckLogChanges());
    EXPECT_EQ(LastCountMinus, 60.0);
    EXPECT_EQ(Stored(), 60.0);
}

// The hive is taken between the reading and the counter's write: the lines stay in the log,
// nothing is counted twice, and they are counted with the next line once the hive is free.
TEST_F(BusyHive, LinesStayInTheLogUntilTheirCounterIsStored) {
    LoadServiceStore();
    ASSERT_FALSE(StoreOwed.Any());
    CurrentBalance = 100.0;
    WriteFile(log, Line("90") + "\n");
    std::optional<testing::LockHolder> holder;
    {
        ScopedLogLineObserver observer([&](std::string_view) {
            if (!holder) holder.emplace(hivePath);
        });
        EXPECT_FALSE(TMainFormOps::CheckLogChanges());
    }
    ASSERT_TRUE(holder && holder->held());
    EXPECT_EQ(LastCountMinus, 50.0);
    EXPECT_EQ(CurrentBalance, 100.0);
    EXPECT_EQ(ReadFile(log), Line("90") + "\n");

    testing::AppendFile(log, Line("80") + "\n");
    EXPECT_FALSE(TMainFormOps::CheckLogChanges());
    EXPECT_EQ(ReadFile(log), Line("90") + "\n" + Line("80") + "\n");

    holder.reset();
    EXPECT_TRUE(TMainFormOps::CheckLogChanges());
    EXPECT_EQ(LastCountMinus, 70.0);
    EXPECT_EQ(Stored(), 70.0);
    EXPECT_EQ(ReadFile(log), "");
    EXPECT_FALSE(StoreOwed.Any());
}

}  // namespace
}  // namespace ledgerix
