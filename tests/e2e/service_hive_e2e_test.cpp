// The real program on a hive of its own: debits that arrive together, a second service on the
// same hive, a lock that cannot be taken, a hive another process holds for longer than a call
// waits, a hive the service may not write, one whose history is hostile, and a dialer that
// writes the lines read last again while the service is down.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "e2e_hive.h"
#include "hive_lock_holder.h"
#include "raw_sqlite.h"
#include "registry/service_lock.h"

namespace ledgerix::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kLimit = 40s;

// The exit status of a program that should end by itself, or -1 when it is still running
// after kLimit (it is stopped then).
int EndsWithin(const std::vector<std::string>& argv, const fs::path& output) {
    ChildProcess program(argv, {}, output);
    if (!WaitUntil([&] { return !program.Running(); }, kLimit)) return -1;
    return program.ExitStatus().value_or(-1);
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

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

// Whatever stands where the lock file belongs, the service never runs unguarded: it ends with
// one line before its splash, and follows no link.
TEST_F(ServiceHiveE2eTest, ALockThatCannotBeTakenEndsTheService) {
    const fs::path lock = registry::ServiceLock::PathFor(Hive());
    const fs::path target = folder_.path() / "someone-elses-file";
    const struct {
        const char* name;
        std::function<void()> plant;
    } planted[] = {
        {"a link to a file", [&] { fs::create_symlink(target, lock); }},
        {"a dangling link", [&] { fs::create_symlink(folder_.path() / "nowhere", lock); }},
        {"a folder", [&] { fs::create_directory(lock); }},
        {"a socket",
         [&] {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             ASSERT_LT(lock.string().size(), sizeof address.sun_path);
             std::strcpy(address.sun_path, lock.c_str());
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(s);
         }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
    };
    for (const auto& p : planted) {
        SCOPED_TRACE(p.name);
        std::error_code ignored;
        fs::remove_all(lock, ignored);
        { std::ofstream(target) << "keep\n"; }
        p.plant();
        const fs::path output = folder_.path() / "refused.out";
        fs::remove(output, ignored);
        EXPECT_EQ(EndsWithin({LEDGERIX_BINARY, "/service"}, output), 1);
        const std::string said = ReadFile(output);
        const std::string line = "ledgerix: cannot take the service's lock for the hive " + Hive();
        const auto at = said.find(line);
        ASSERT_NE(at, std::string::npos) << said;
        EXPECT_EQ(Count(said, "ledgerix:"), 1u) << said;
        EXPECT_EQ(ReadFile(target), "keep\n");
    }
}

// The lock file deleted under a running service: a second one is still kept out.
TEST_F(ServiceHiveE2eTest, ALockFileDeletedLetsNoSecondServiceIn) {
    ChildProcess first({LEDGERIX_BINARY, "/service"}, {}, folder_.Output());
    const std::string firstPid = std::to_string(first.pid()) + "\n";
    ASSERT_TRUE(WaitUntil([&] { return LockText() == firstPid; }, kLimit));
    fs::remove(registry::ServiceLock::PathFor(Hive()));

    const auto secondOutput = folder_.path() / "second.out";
    EXPECT_EQ(EndsWithin({LEDGERIX_BINARY, "/service"}, secondOutput), 1);
    EXPECT_NE(ReadFile(secondOutput).find("ledgerix: the service already runs for this hive"),
              std::string::npos)
        << ReadFile(secondOutput);
    EXPECT_TRUE(first.Running());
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

// A service that runs as another user, on a hive in a folder it may only read: the debits wait
// in the log, a kill -9 loses none, the reason is said once, and once the hive may be written
// the lines waiting are counted without another debit.
TEST_F(ServiceHiveE2eTest, AHiveThatMayNotBeWrittenCostsNoDebit) {
    if (::geteuid() != 0 || std::string(SETPRIV_BINARY).empty()) {
        GTEST_SKIP() << "needs root and setpriv to run the service as another user";
    }
    constexpr uid_t kUser = 65534;  // nobody
    const fs::path logs = folder_.path() / "logs";
    fs::create_directory(logs);
    ASSERT_EQ(::chown(logs.c_str(), kUser, kUser), 0);
    const fs::path log = logs / "kam.log";
    folder_.StoreSettings(log.string(), 50);
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(Hive().c_str(), 0644), 0);
    ASSERT_EQ(RunToEnd({DIALER_SIM_BINARY, "--log", log.string(), "--date", "25.12.2099",
                        "--balances", "100,90"},
                       folder_.path() / "dialer.out"),
              0);
    ASSERT_EQ(::chown(log.c_str(), kUser, kUser), 0);
    const std::vector<std::string> asUser{SETPRIV_BINARY,   "--reuid=65534", "--regid=65534",
                                          "--clear-groups", LEDGERIX_BINARY, "/service"};
    const std::string cannot = "ledgerix: cannot store the day's counter in " + Hive();
    const auto output = [&] { return ReadFile(folder_.Output()); };
    const std::string waiting = ReadFile(log);

    std::optional<ChildProcess> app(std::in_place, asUser, std::vector<std::string>{},
                                    folder_.Output());
    ASSERT_TRUE(WaitUntil([&] { return output().find(cannot) != std::string::npos; }, kLimit))
        << output();
    EXPECT_EQ(ReadFile(log), waiting);
    ASSERT_EQ(RunToEnd({DIALER_SIM_BINARY, "--log", log.string(), "--date", "25.12.2099",
                        "--balances", "85"},
                       folder_.path() / "dialer.out"),
              0);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(Count(output(), cannot), 1u) << output();
    ::kill(app->pid(), SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return !app->Running(); }, kLimit));
    app.reset();
    EXPECT_EQ(Count(ReadFile(log), "\n"), 3u) << ReadFile(log);
    EXPECT_FALSE(folder_.StoredCountMinus());

    fs::remove(folder_.Output());
    app.emplace(asUser, std::vector<std::string>{}, folder_.Output());
    ASSERT_TRUE(WaitUntil([&] { return output().find(cannot) != std::string::npos; }, kLimit))
        << output();
    ASSERT_EQ(::chown(folder_.path().c_str(), kUser, kUser), 0);
    ASSERT_EQ(::chown(Hive().c_str(), kUser, kUser), 0);
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadFile(log).empty() && folder_.StoredCountMinus() == 15.0; }, kLimit))
        << "counter: " << folder_.StoredCountMinus().value_or(-1) << ", log: " << ReadFile(log)
        << "\n"
        << output();
    EXPECT_NE(output().find("ledgerix: the day's counter is stored again"), std::string::npos)
        << output();
    EXPECT_TRUE(app->Running());
}

// A mark before the log's start and a history that refuses every row: the service says both
// once, reads the log from its start, and counts each debit, cutting the log as it goes.
TEST_F(ServiceHiveE2eTest, AHostileHistoryCostsNoDebit) {
    Dialer("100");
    {
        ChildProcess first({LEDGERIX_BINARY, "/service"}, {}, folder_.Output());
        ASSERT_TRUE(WaitUntil([&] { return Log().empty(); }, kLimit)) << ReadFile(folder_.Output());
    }
    ASSERT_TRUE(RawExec(Hive(),
                        "UPDATE history_mark SET read_to = -1;"
                        " CREATE TRIGGER no_rows BEFORE INSERT ON history BEGIN"
                        " SELECT RAISE(ABORT, 'no more rows here'); END"));
    Dialer("90");
    fs::remove(folder_.Output());
    ChildProcess app({LEDGERIX_BINARY, "/service"}, {}, folder_.Output());
    ASSERT_TRUE(WaitUntil([&] { return Counted(10.0); }, kLimit))
        << "counter: " << folder_.StoredCountMinus().value_or(-1) << ", log: " << Log() << "\n"
        << ReadFile(folder_.Output());
    Dialer("85");
    ASSERT_TRUE(WaitUntil([&] { return Counted(15.0); }, kLimit))
        << "counter: " << folder_.StoredCountMinus().value_or(-1) << ", log: " << Log();
    const std::string output = ReadFile(folder_.Output());
    EXPECT_EQ(Count(output, "read_to = -1 is no place in a log"), 1u) << output;
    EXPECT_EQ(Count(output, "its rows are refused (no more rows here)"), 1u) << output;
    EXPECT_EQ(RawInt(Hive(), "SELECT count(*) FROM history"), 1);
    EXPECT_TRUE(app.Running());
}

// A dialer whose free columns carry no time writes the same bytes again while the service is
// down: the mark of the lines read before went with their cut, and the start counts the new
// ones from the log's start.
TEST_F(ServiceHiveE2eTest, LinesThatRepeatTheLastOnesReadAreCountedAfterARestart) {
    const auto append = [&](const std::string& lines) {
        std::ofstream(folder_.Log(), std::ios::binary | std::ios::app) << lines;
    };
    const std::string read = "- - 1100.00 25.12.2099\n- - 1090.00 25.12.2099\n";
    append(read);
    {
        ChildProcess first({LEDGERIX_BINARY, "/service"}, {}, folder_.Output());
        ASSERT_TRUE(WaitUntil(
            [&] {
                return Counted(10.0) && RawInt(Hive(), "SELECT read_to FROM history_mark") == 0;
            },
            kLimit))
            << "mark: " << RawInt(Hive(), "SELECT read_to FROM history_mark").value_or(-1)
            << ", log: " << Log() << "\n"
            << ReadFile(folder_.Output());
    }
    append(read + "- - 1085.00 25.12.2099\n");
    ChildProcess app({LEDGERIX_BINARY, "/service"}, {}, folder_.Output());
    ASSERT_TRUE(WaitUntil([&] { return Counted(25.0); }, kLimit))
        << "counter: " << folder_.StoredCountMinus().value_or(-1) << ", log: " << Log();
    EXPECT_EQ(RawInt(Hive(), "SELECT count(*) FROM history"), 2);
    EXPECT_TRUE(app.Running());
}

}  // namespace
}  // namespace ledgerix::testing
