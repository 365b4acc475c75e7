// The real program on a hive of its own: debits that arrive together, a second service on the
// same hive, and a hive another process holds for longer than a call waits.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "child_process.h"
#include "e2e_hive.h"
#include "hive_lock_holder.h"
#include "registry/service_lock.h"

namespace ledgerix::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 40s;

class ServiceHiveE2eTest : public ::testing::Test {
  protected:
    void SetUp() override { folder_.StoreSettings(folder_.Log().string(), 50); }

    void Dialer(const std::string& balances) {
        ASSERT_EQ(RunToEnd({DIALER_SIM_BINARY, "--log", folder_.Log().string(), "--date",
                            "25.12.2099", "--balances", balances},
                           folder_.path() / "dialer.out"),
                  0);
    }
    std::string Log() const { return ReadFile(folder_.Log()); }
    std::string Hive() const { return (folder_.path() / "registry.db").string(); }
    std::string LockText() const { return ReadFile(registry::ServiceLock::PathFor(Hive())); }
    bool Counted(double amount) const {
        return Log().empty() && folder_.StoredCountMinus() == amount;
    }

    E2eFolder folder_;
};

// Two debits reach the log while a notification is on screen and nothing polls: both count.
TEST_F(ServiceHiveE2eTest, TwoDebitsWrittenTogetherAreBothCounted) {
    Dialer("100");
    ChildProcess app({LEDGERIX_BINARY, "/service"}, {}, folder_.Output());
    // The first reading after the splash empties the log and shows a window for 3 s.
    ASSERT_TRUE(WaitUntil([&] { return Log().empty(); }, kLimit)) << ReadFile(folder_.Output());
    Dialer("90,80");
    ASSERT_TRUE(WaitUntil([&] { return Counted(20.0); }, kLimit))
        << "counter: " << folder_.StoredCountMinus().value_or(-1) << ", log: " << Log();
    EXPECT_TRUE(app.Running());
}

// A second service on the hive says so and ends before its splash; the first goes on, and
// after it is killed a new one starts.
TEST_F(ServiceHiveE2eTest, OneServicePerHive) {
    ChildProcess first({LEDGERIX_BINARY, "/service"}, {}, folder_.Output());
    const std::string firstPid = std::to_string(first.pid()) + "\n";
    ASSERT_TRUE(WaitUntil([&] { return LockText() == firstPid; }, kLimit));

    const auto secondOutput = folder_.path() / "second.out";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunToEnd({LEDGERIX_BINARY, "/service"}, secondOutput), 1);
    // It ended well before a splash would have gone (3 s); a generous bound, not a timing.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    const std::string said = ReadFile(secondOutput);
    EXPECT_NE(said.find("ledgerix: the service already runs for this hive (process " +
                        std::to_string(first.pid()) + ")"),
              std::string::npos)
        << said;
    ASSERT_TRUE(first.Running());

    Dialer("100");
    ASSERT_TRUE(WaitUntil([&] { return Log().empty(); }, kLimit));
    Dialer("93");
    ASSERT_TRUE(WaitUntil([&] { return Counted(7.0); }, kLimit));
    EXPECT_EQ(LockText(), firstPid);

    ::kill(first.pid(), SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return !first.Running(); }, kLimit));
    ChildProcess next({LEDGERIX_BINARY, "/service"}, {}, folder_.path() / "next.out");
    const std::string nextPid = std::to_string(next.pid()) + "\n";
    EXPECT_TRUE(WaitUntil([&] { return LockText() == nextPid; }, kLimit));
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(next.Running()) << ReadFile(folder_.path() / "next.out");
}

// Another process holds the hive for 10 s at the start and again at a debit: the log waits
// for the hive, and the counter in the hive ends right.
TEST_F(ServiceHiveE2eTest, AHiveHeldForTenSecondsCostsNoDebit) {
    Dialer("100");
    const std::string first = Log();
    std::optional<LockHolder> holder(Hive());
    ASSERT_TRUE(holder->held());
    ChildProcess app({LEDGERIX_BINARY, "/service"}, {}, folder_.Output());
    std::this_thread::sleep_for(10s);
    EXPECT_EQ(Log(), first) << "the log was read before the settings";
    holder.reset();
    ASSERT_TRUE(WaitUntil([&] { return Log().empty(); }, kLimit)) << ReadFile(folder_.Output());
    Dialer("90");
    ASSERT_TRUE(WaitUntil([&] { return Counted(10.0); }, kLimit));

    // Taken just before a debit: the debit is read, its counter waits for the hive.
    holder.emplace(Hive());
    ASSERT_TRUE(holder->held());
    Dialer("85");
    std::this_thread::sleep_for(10s);
    Dialer("80");
    holder.reset();
    ASSERT_TRUE(WaitUntil([&] { return Counted(20.0); }, kLimit))
        << "counter: " << folder_.StoredCountMinus().value_or(-1) << ", log: " << Log();
    EXPECT_TRUE(app.Running());
}

}  // namespace
}  // namespace ledgerix::testing
