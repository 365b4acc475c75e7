// Another process holds the hive for longer than a call waits (a backup, the hive tool in a
// script): at the start of the service, at the counter's read, and at a debit. Nothing is
// lost, the log keeps its lines meanwhile, and the counter in the hive ends right.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/service_state.h"
#include "hive_lock_holder.h"
#include "platform/fakes/fake_platform.h"
#include "registry/history.h"
#include "registry/hive.h"
#include "store/change_detection.h"
#include "store/log_reader.h"
#include "store/service_store.h"
#include "store/store_key.h"
#include "test_support.h"

namespace ledgerix {
namespace {

using testing::kCountingDayBegan;
using testing::Line;
using testing::ReadFile;
using testing::StoredDouble;
using testing::WriteFile;

class BusyHive : public ::testing::Test {
  protected:
    void SetUp() override {
        state.services = platform.services;
        state.hivePath = registry::HivePath();
        platform.clock.Set(CalendarTime{2026, 3, 10, 12, 0, 0, 0});
        auto key = store::StoreKey::CreateAndOpen(store::AtHive(registry::HivePath()));
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->WriteText(store::kLogPath, std::u16string(log.begin(), log.end())));
        ASSERT_TRUE(key->WriteInt32(store::kRubDay, 100));
        ASSERT_TRUE(key->WriteDouble(store::kLastCountMinus, 50.0));
        ASSERT_TRUE(key->WriteDouble(store::kLastCountDate, DaysSince1899Of(kCountingDayBegan)));
    }

    // Polls, with the store's calls waiting only briefly for a busy hive.
    bool Poll(const LogLineObserver& observer = {}) {
        return CheckLogChanges(state, platform.clock.Read(), kWait, observer);
    }

    static inline const store::StoreWait kWait{50};
    fakes::FakePlatform platform;
    ServiceState state;
    testing::TempDir dir;
    std::string hivePath = dir.Path("registry.db");
    testing::ScopedEnv hive{"LEDGERIX_REGISTRY", hivePath};
    std::string log = dir.Path("kam.log");
};

TEST_F(BusyHive, AtTheStartTheSettingsAndTheCounterAreReadLater) {
    std::optional<testing::LockHolder> holder(hivePath);
    ASSERT_TRUE(holder->held());
    LoadServiceStore(state, LocalNow(platform.clock), kWait);
    EXPECT_TRUE(state.owed.settings);
    EXPECT_EQ(state.settings.logPath, "");

    state.balance.current = 100.0;
    const std::string content = Line("90") + "\n" + Line("80") + "\n";
    WriteFile(log, content);
    for (int poll = 0; poll < 3; ++poll) EXPECT_FALSE(Poll());
    EXPECT_EQ(ReadFile(log), content);

    holder.reset();
    EXPECT_TRUE(Poll());
    EXPECT_EQ(state.settings.logPath, log);
    EXPECT_EQ(state.settings.rubDay, 100);
    EXPECT_EQ(state.counter.spentOnCountingDay, 70.0);
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), 70.0);
    EXPECT_EQ(ReadFile(log), "");
    EXPECT_FALSE(state.owed.Any());
}

// The counter could not be read: it is never written over, and the log waits.
TEST_F(BusyHive, ACounterNotReadIsNeverWrittenOver) {
    LoadServiceStore(state, LocalNow(platform.clock), kWait);
    ASSERT_EQ(state.counter.spentOnCountingDay, 50.0);
    state.owed.counter = true;  // as if the hive had been busy at the counter's read
    state.counter.spentOnCountingDay = 0.0;
    std::optional<testing::LockHolder> holder(hivePath);
    ASSERT_TRUE(holder->held());

    state.balance.current = 100.0;
    WriteFile(log, Line("90") + "\n");
    EXPECT_FALSE(Poll());
    EXPECT_EQ(ReadFile(log), Line("90") + "\n");

    holder.reset();
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), 50.0);
    EXPECT_TRUE(Poll());
    EXPECT_EQ(state.counter.spentOnCountingDay, 60.0);
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), 60.0);
}

// The hive is taken between the reading and the counter's write: the lines stay in the log,
// nothing is counted twice, and they are counted with the next line once the hive is free.
TEST_F(BusyHive, LinesStayInTheLogUntilTheirCounterIsStored) {
    LoadServiceStore(state, LocalNow(platform.clock), kWait);
    ASSERT_FALSE(state.owed.Any());
    state.balance.current = 100.0;
    WriteFile(log, Line("90") + "\n");
    std::optional<testing::LockHolder> holder;
    EXPECT_FALSE(Poll([&](std::string_view) {
        if (!holder) holder.emplace(hivePath);
    }));
    ASSERT_TRUE(holder && holder->held());
    EXPECT_EQ(state.counter.spentOnCountingDay, 50.0);
    EXPECT_EQ(state.balance.current, 100.0);
    EXPECT_EQ(ReadFile(log), Line("90") + "\n");

    testing::AppendFile(log, Line("80") + "\n");
    EXPECT_FALSE(Poll());
    EXPECT_EQ(ReadFile(log), Line("90") + "\n" + Line("80") + "\n");

    holder.reset();
    EXPECT_TRUE(Poll());
    EXPECT_EQ(state.counter.spentOnCountingDay, 70.0);
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), 70.0);
    EXPECT_EQ(ReadFile(log), "");
    EXPECT_FALSE(state.owed.Any());
}

// The hive is taken while the bytes of a reading stored before are cut: the mark stored with
// them is cleared at a later look, once the hive is free, and a start then counts lines that
// repeat them.
TEST_F(BusyHive, TheMarkOfBytesCutIsClearedOnceTheHiveIsFree) {
    state.logCutRecordPath = hivePath + "-logcut";  // what follows the bytes cut is moved
    LoadServiceStore(state, LocalNow(platform.clock), kWait);
    ASSERT_FALSE(state.owed.Any());
    state.balance.current = 100.0;
    const std::string content = Line("90") + "\n" + Line("80") + "\n";
    WriteFile(log, content);
    const auto storedMark = [&]() -> std::optional<registry::LogMark> {
        auto hive = registry::Hive::Open(hivePath, registry::Hive::Mode::Read);
        return hive ? registry::History(*hive).ReadMark() : std::nullopt;
    };
    const auto offset = static_cast<std::int64_t>(content.size());

    // The dialer has written the first piece of its next line (a note with no balance): the
    // reading is stored, and its bytes stay until that line ends, and so does their mark, for
    // a crash before the cut.
    testing::AppendFile(log, "-- dialer");
    EXPECT_TRUE(Poll());
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), 70.0);
    EXPECT_EQ(ReadFile(log), content + "-- dialer");
    ASSERT_TRUE(state.balance.readTo);
    ASSERT_EQ(storedMark(), (registry::LogMark{offset, state.balance.readTo->readHash}));

    // Another process takes the hive, and the line ends: the bytes are cut, their mark
    // cannot go yet.
    std::optional<testing::LockHolder> holder(hivePath);
    ASSERT_TRUE(holder->held());
    testing::AppendFile(log, " restarted --\n");
    Poll();
    EXPECT_EQ(ReadFile(log), "-- dialer restarted --\n");
    holder.reset();
    EXPECT_EQ(storedMark()->offset, offset);

    // The next look clears it.
    EXPECT_FALSE(Poll());
    const auto mark = storedMark();
    EXPECT_TRUE(!mark || mark->offset == 0);

    // A start over a log that repeats the lines cut reads them all.
    WriteFile(log, content + Line("75") + "\n");
    ServiceState restarted;
    restarted.services = platform.services;
    restarted.hivePath = registry::HivePath();
    restarted.logCutRecordPath = state.logCutRecordPath;
    LoadServiceStore(restarted, LocalNow(platform.clock), kWait);
    ASSERT_FALSE(restarted.owed.Any());
    EXPECT_TRUE(CheckLogChanges(restarted, platform.clock.Read(), kWait));
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), 85.0);
    EXPECT_EQ(restarted.balance.current, 75.0);
}

}  // namespace
}  // namespace ledgerix
