// The log's lock is held only while the log is read or cut: a dialer's append never waits
// while the reading waits for a hive another process holds.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "core/service_state.h"
#include "hive_lock_holder.h"
#include "platform/fakes/fake_platform.h"
#include "store/change_detection.h"
#include "store/service_store.h"
#include "store/store_key.h"
#include "test_support.h"

namespace ledgerix {
namespace {

using namespace std::chrono_literals;
using testing::Line;
using testing::ReadFile;
using testing::StoredDouble;

// Takes the log's lock as the dialer does (waiting for it, up to `limit`), appends `bytes`
// and lets go; whether it got the lock in time.
bool DialerAppendsWithin(const std::string& log, const std::string& bytes,
                         std::chrono::milliseconds limit) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    const auto until = std::chrono::steady_clock::now() + limit;
    bool locked = false;
    while (!(locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0) &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    const bool written =
        locked && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return written;
}

TEST(LogLock, TheDialerAppendsWhileTheReadingWaitsForTheHive) {
    fakes::FakePlatform platform;
    testing::TempDir dir;
    const std::string hivePath = dir.Path("registry.db");
    testing::ScopedEnv hive{"LEDGERIX_REGISTRY", hivePath};
    const std::string log = dir.Path("kam.log");
    ServiceState state;
    state.services = platform.services;
    state.hivePath = registry::HivePath();
    state.logCutRecordPath = hivePath + "-logcut";
    platform.clock.Set(CalendarTime{2026, 3, 10, 12, 0, 0, 0});
    {
        auto key = store::StoreKey::CreateAndOpen(store::AtHive(registry::HivePath()));
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->WriteText(store::kLogPath, std::u16string(log.begin(), log.end())));
        ASSERT_TRUE(key->WriteDouble(store::kLastCountMinus, 50.0));
        ASSERT_TRUE(key->WriteDouble(store::kLastCountDate, LocalNow(platform.clock)));
    }
    LoadServiceStore(state, LocalNow(platform.clock));
    ASSERT_FALSE(state.owed.Any());
    state.balance.current = 100.0;
    testing::WriteFile(log, Line("90") + "\n");

    // The reading waits up to 5 s for the hive, which another process holds meanwhile.
    std::optional<testing::LockHolder> holder(hivePath);
    ASSERT_TRUE(holder->held());
    std::atomic<bool> read{false};
    bool changed = false;
    std::thread look([&] {
        changed = CheckLogChanges(state, platform.clock.Read(), store::StoreWait{5000},
                                  [&](std::string_view) { read = true; });
    });
    while (!read) std::this_thread::sleep_for(1ms);

    const bool appended = DialerAppendsWithin(log, Line("85") + "\n", 1000ms);
    holder.reset();
    look.join();

    EXPECT_TRUE(appended) << "the dialer waited for the hive";
    EXPECT_TRUE(changed);
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), 60.0);
    // Only the bytes read left the log: the line appended meanwhile is the next reading's.
    EXPECT_EQ(ReadFile(log), appended ? Line("85") + "\n" : "");
}

}  // namespace
}  // namespace ledgerix
