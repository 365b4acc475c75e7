// A hive that will not take the day's counter: another process holds it, the disk is full,
// or the file is no hive. The debits wait in the log, the service says why once, and once
// the hive takes writes again the lines waiting are counted without another debit.

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/service_state.h"
#include "hive_lock_holder.h"
#include "platform/fakes/fake_platform.h"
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

constexpr double kCounted = 50.0;

// Keeps the hive from taking writes until Lift.
class Refusal {
  public:
    virtual ~Refusal() = default;
    virtual void Lift() = 0;
};

class HeldByAnother : public Refusal {
  public:
    explicit HeldByAnother(const std::string& hive) : holder_(std::in_place, hive) {}
    void Lift() override { holder_.reset(); }
    bool Held() const { return holder_ && holder_->held(); }

  private:
    std::optional<testing::LockHolder> holder_;
};

// A file that fills what is left of the small file system the hive is on.
class FullDisk : public Refusal {
  public:
    explicit FullDisk(std::string filler) : filler_(std::move(filler)) {
        std::ofstream out(filler_, std::ios::binary);
        const std::string block(4096, 'x');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    void Lift() override { std::filesystem::remove(filler_); }

  private:
    std::string filler_;
};

// The hive's name taken by a file that is no hive, until the hive is put back.
class NotAHive : public Refusal {
  public:
    explicit NotAHive(const std::string& hive) : hive_(hive), aside_(hive + ".aside") {
        std::filesystem::rename(hive_, aside_);
        WriteFile(hive_, "plain text, not a database\n");
    }
    void Lift() override { std::filesystem::rename(aside_, hive_); }

  private:
    std::string hive_;
    std::string aside_;
};

enum class Kind { HeldByAnother, FullDisk, NotAHive };

struct RefusalCase {
    const char* name;
    Kind kind;
    const char* said;  // what the notice gives as the reason
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedStore : public ::testing::TestWithParam<RefusalCase> {
  protected:
    void SetUp() override {
        state.services = platform.services;
        platform.clock.Set(CalendarTime{2026, 3, 10, 12, 0, 0, 0});
        if (GetParam().kind == Kind::FullDisk) {
            // A file system of its own to fill: a small tmpfs, where this test may mount one.
            std::filesystem::create_directory(disk);
            if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0) {
                GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
            }
            mounted = true;
            hive.emplace("LEDGERIX_REGISTRY", disk + "/registry.db");
        } else {
            hive.emplace("LEDGERIX_REGISTRY", dir.Path("registry.db"));
        }
        state.hivePath = registry::HivePath();
        auto key = store::StoreKey::CreateAndOpen(store::AtHive(registry::HivePath()));
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->WriteDouble(store::kLastCountMinus, kCounted));
        ASSERT_TRUE(key->WriteDouble(store::kLastCountDate, DaysSince1899Of(kCountingDayBegan)));
        state.settings.logPath = dir.Path("kam.log");
        state.balance.current = 100.0;
        state.counter.spentOnCountingDay = kCounted;
        state.counter.countingDay = DaysSince1899Of(kCountingDayBegan);
    }
    void TearDown() override {
        refusal.reset();
        if (mounted) ::umount2(disk.c_str(), MNT_DETACH);
    }

    void Refuse() {
        const std::string path = registry::HivePath();
        switch (GetParam().kind) {
            case Kind::HeldByAnother: {
                auto held = std::make_unique<HeldByAnother>(path);
                ASSERT_TRUE(held->Held());
                refusal = std::move(held);
                break;
            }
            case Kind::FullDisk:
                refusal = std::make_unique<FullDisk>(disk + "/filler");
                break;
            case Kind::NotAHive:
                refusal = std::make_unique<NotAHive>(path);
                break;
        }
    }

    // Polls, with the store's calls waiting only briefly for a busy hive.
    bool Poll() { return CheckLogChanges(state, platform.clock.Read(), store::StoreWait{50}); }

    fakes::FakePlatform platform;
    ServiceState state;
    testing::TempDir dir;
    std::string disk = dir.Path("disk");
    bool mounted = false;
    std::optional<testing::ScopedEnv> hive;
    std::unique_ptr<Refusal> refusal;
};

TEST_P(RefusedStore, DebitsWaitInTheLogAndAreCountedOnceTheHiveTakesWrites) {
    Refuse();
    const std::string first = Line("90") + "\n";
    WriteFile(state.settings.logPath, first);
    EXPECT_FALSE(Poll());
    EXPECT_EQ(ReadFile(state.settings.logPath), first);
    EXPECT_EQ(state.balance.current, 100.0);
    EXPECT_EQ(state.counter.spentOnCountingDay, kCounted);
    const auto notice = TakeCounterStoreNotice(state);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->rfind(
                  "ledgerix: cannot store the day's counter in " + registry::HivePath() + ": ", 0),
              0u)
        << *notice;
    EXPECT_NE(notice->find(GetParam().said), std::string::npos) << *notice;
    EXPECT_EQ(notice->find('\n'), std::string::npos);

    // Another debit waits too, and the reason is not said again.
    testing::AppendFile(state.settings.logPath, Line("85") + "\n");
    EXPECT_FALSE(Poll());
    EXPECT_EQ(ReadFile(state.settings.logPath), first + Line("85") + "\n");
    EXPECT_FALSE(TakeCounterStoreNotice(state));

    // The hive takes writes again: the lines waiting are counted at the next poll, with no
    // new line in the log.
    refusal->Lift();
    EXPECT_TRUE(Poll());
    EXPECT_EQ(state.balance.change, 15.0);
    EXPECT_EQ(state.counter.spentOnCountingDay, kCounted + 15.0);
    EXPECT_EQ(StoredDouble(store::kLastCountMinus), kCounted + 15.0);
    EXPECT_EQ(ReadFile(state.settings.logPath), "");
    EXPECT_EQ(TakeCounterStoreNotice(state),
              "ledgerix: the day's counter is stored again in " + registry::HivePath());
    EXPECT_FALSE(TakeCounterStoreNotice(state));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedStore,
    ::testing::Values(RefusalCase{"HeldByAnother", Kind::HeldByAnother, "another program"},
                      RefusalCase{"FullDisk", Kind::FullDisk, "full"},
                      RefusalCase{"NotAHive", Kind::NotAHive, "not a database"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ledgerix
