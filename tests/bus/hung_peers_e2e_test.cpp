// The real `ledgerix /service` on a private session bus where a desktop service it talks to
// hangs: it takes every call and never answers (hung_peer.py), while it or another client
// sends a signal five times a second. Whatever hangs, each line the dialer writes is counted
// at once, and the hung peer is asked once in a while, not at every signal.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "e2e_hive.h"
#include "session_bus.h"

namespace ledgerix::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A line is counted in a tenth of a second on a quiet machine; this bound is for a loaded
// one, and far under what a blocking call per signal costs.
constexpr auto kCounted = 3s;
// Generous: the service's start with its splash, on a loaded machine under the sanitizers.
constexpr auto kStarted = 60s;

struct HungCase {
    const char* name;
    std::vector<std::string> hungNames;  // owned by the peer that never answers
    std::string peerFloods;              // the signal the hung peer sends 5 times a second
    std::string otherFloods;             // the signal another client sends 5 times a second
    bool mirrorStored;                   // the mirror switched on in the hive, else unset
};

void PrintTo(const HungCase& hung, std::ostream* out) {
    *out << hung.name;
}

class HungPeersE2eTest : public ::testing::TestWithParam<HungCase> {
  protected:
    HungPeersE2eTest() {
        folder_.StoreSettings(folder_.Log().string(), 50);
        if (GetParam().mirrorStored) {
            auto key = store::StoreKey::CreateAndOpen(store::AtHive(registry::HivePath()));
            EXPECT_TRUE(key && key->WriteInt32(store::kMirrorNotifications, 1));
        }
    }

    ::testing::AssertionResult StartPeers() {
        const HungCase& hung = GetParam();
        std::vector<std::string> argv{DBUSMOCK_PYTHON, HUNG_PEER, Calls().string()};
        if (!hung.peerFloods.empty()) argv.insert(argv.end(), {"--flood", hung.peerFloods});
        argv.insert(argv.end(), hung.hungNames.begin(), hung.hungNames.end());
        if (auto started = bus_.Run("hung", argv, hung.hungNames.front()); !started) {
            return started;
        }
        if (hung.otherFloods.empty()) return ::testing::AssertionSuccess();
        return bus_.Run("flooder", {DBUSMOCK_PYTHON, HUNG_PEER, (folder_.path() / "none").string(),
                                    "--flood", hung.otherFloods});
    }

    ChildProcess Service() {
        return ChildProcess({LEDGERIX_BINARY, "/service"},
                            {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address(), "LC_ALL=C.UTF-8",
                             "GSETTINGS_BACKEND=memory"},
                            folder_.Output());
    }

    void Dialer(double balance) {
        ASSERT_EQ(RunToEnd({DIALER_SIM_BINARY, "--log", folder_.Log().string(), "--date",
                            "25.12.2099", "--balances", std::to_string(balance)},
                           folder_.path() / "dialer.out"),
                  0);
    }
    bool Counted(double spent) const {
        return ReadFile(folder_.Log()).empty() && folder_.StoredCountMinus() == spent;
    }

    std::filesystem::path Calls() const { return folder_.path() / "hung_calls"; }
    // The calls the hung peer took, one a line.
    std::vector<std::string> CallsTaken() const {
        std::vector<std::string> calls;
        std::istringstream lines(ReadFile(Calls()));
        for (std::string line; std::getline(lines, line);) calls.push_back(line);
        return calls;
    }

    E2eFolder folder_;
    SessionBus bus_{folder_.path()};
};

TEST_P(HungPeersE2eTest, EveryLineIsCountedAtOnceAndThePeerIsNotAskedAtEverySignal) {
    ASSERT_TRUE(StartPeers());
    ChildProcess app = Service();
    Dialer(100);
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(folder_.Log()).empty(); }, kStarted))
        << "the first line was not counted: " << ReadFile(folder_.Output());

    const std::size_t before = CallsTaken().size();
    const auto start = Clock::now();
    double balance = 100;
    for (int line = 1; line <= 6; ++line) {
        balance -= 5;
        Dialer(balance);
        const auto appended = Clock::now();
        ASSERT_TRUE(WaitUntil([&] { return Counted(100 - balance); }, kCounted))
            << "line " << line << " (" << balance << ") not counted within 3 s; "
            << ReadFile(folder_.Output());
        EXPECT_LT(Clock::now() - appended, kCounted) << "line " << line;
        std::this_thread::sleep_for(500ms);  // 30 signals over the lines
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    // One question on its way at a time, however many signals and notifications came: over
    // these seconds, far fewer than one a signal (five a second) or one a line.
    const std::vector<std::string> calls = CallsTaken();
    const std::size_t asked = calls.size() - before;
    EXPECT_LE(static_cast<double>(asked), 1 + seconds / 2)
        << asked << " calls in " << seconds << " s:\n"
        << ReadFile(Calls());
    EXPECT_TRUE(app.Running()) << ReadFile(folder_.Output());
}

INSTANTIATE_TEST_SUITE_P(
    Peers, HungPeersE2eTest,
    ::testing::Values(
        // A tray's watcher that says a host came, again and again, and never answers.
        HungCase{"TrayWatcherFloodingItsHostSignal",
                 {"org.kde.StatusNotifierWatcher"},
                 "host",
                 "",
                 false},
        // The same signal from any client on the bus, while the watcher hangs.
        HungCase{"TrayWatcherWithAnotherClientFlooding",
                 {"org.kde.StatusNotifierWatcher"},
                 "",
                 "host",
                 false},
        // The notification server: the mirror's Notify and the do-not-disturb it keeps
        // invalidating both go unanswered.
        HungCase{"NotificationServerInvalidatingInhibited",
                 {"org.freedesktop.Notifications"},
                 "inhibited",
                 "",
                 true},
        // Whether a screen reader runs, asked for the mirror at every notification.
        HungCase{"ScreenReaderStatus", {"org.a11y.Bus"}, "", "", false}),
    [](const ::testing::TestParamInfo<HungCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ledgerix::testing
