// The real `ledgerix /service` on a private session bus: the setting it reads from the hive at
// start mirrors its notifications to a stand-in of the desktop's notification server, each
// replacing the one before; with no server it says so on one line and counts on (that the line
// is said once for many notifications is shown in-process, desktop_notifications_test.cpp).

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "e2e_hive.h"
#include "session_bus.h"

namespace ledgerix::testing {
namespace {

using namespace std::chrono_literals;

// Generous limits: they only bound a failing run, passing runs end as soon as they can.
constexpr auto kLimit = 40s;

class ServiceMirrorE2eTest : public ::testing::Test {
  protected:
    ServiceMirrorE2eTest() {
        folder_.StoreSettings(folder_.Log().string(), 50);
        auto key = store::StoreKey::CreateAndOpen(store::AtHive(registry::HivePath()));
        EXPECT_TRUE(key && key->WriteInt32(store::kMirrorNotifications, 1));
    }

    void Dialer(const std::string& balances) {
        ASSERT_EQ(RunToEnd({DIALER_SIM_BINARY, "--log", folder_.Log().string(), "--date",
                            "25.12.2099", "--balances", balances},
                           folder_.path() / "dialer.out"),
                  0);
    }
    std::string Log() const { return ReadFile(folder_.Log()); }
    ChildProcess Service(std::vector<std::string> environment = {}) {
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_.address());
        environment.push_back("LC_ALL=C.UTF-8");
        return ChildProcess({LEDGERIX_BINARY, "/service"}, environment, folder_.Output());
    }
    // The Notify calls' replaces_id and summary, one a line.
    std::string Calls() const {
        static const std::regex call(R"(s:"Ledgerix" u:(\d+) s:"ledgerix" s:("[^"]*") .*)");
        std::string shown;
        const std::string calls = bus_.NotifyCalls();
        for (auto it = std::sregex_iterator(calls.begin(), calls.end(), call);
             it != std::sregex_iterator(); ++it) {
            shown += (*it)[1].str() + " " + (*it)[2].str() + "\n";
        }
        return shown;
    }

    E2eFolder folder_;
    SessionBus bus_{folder_.path()};
};

TEST_F(ServiceMirrorE2eTest, TheStoredSettingMirrorsEveryNotificationReplacingTheOneBefore) {
    ASSERT_TRUE(bus_.ServeNotifications());
    ASSERT_EQ(bus_.NotifyAsAnother(), 1u);
    ChildProcess app = Service();
    Dialer("100");
    ASSERT_TRUE(WaitUntil([&] { return !Calls().empty(); }, kLimit))
        << bus_.NotifyCalls() << ReadFile(folder_.Output());
    Dialer("87.50");
    ASSERT_TRUE(WaitUntil([&] { return Calls().find('\n') != Calls().size() - 1; }, kLimit))
        << Calls() << ReadFile(folder_.Output());
    EXPECT_EQ(Calls(), "0 \"Ledgerix: Баланс: 100 руб\"\n2 \"Ledgerix: Баланс: 87.5 руб\"\n");
    EXPECT_TRUE(app.Running()) << ReadFile(folder_.Output());
}

// Started where the session has no display at all (as from a login over ssh, or before the
// compositor), the service counts on, shows nothing, and mirrors every notification whatever
// the stored setting says; it says once why.
TEST_F(ServiceMirrorE2eTest, WithoutADisplayEveryNotificationGoesToTheServer) {
    {
        auto key = store::StoreKey::CreateAndOpen(store::AtHive(registry::HivePath()));
        ASSERT_TRUE(key && key->WriteInt32(store::kMirrorNotifications, 0));
    }
    ASSERT_TRUE(bus_.ServeNotifications());
    ChildProcess app = Service({"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="});
    Dialer("100");
    ASSERT_TRUE(WaitUntil([&] { return !Calls().empty(); }, kLimit))
        << bus_.NotifyCalls() << ReadFile(folder_.Output());
    Dialer("87.50");
    ASSERT_TRUE(WaitUntil([&] { return Calls().find('\n') != Calls().size() - 1; }, kLimit))
        << Calls() << ReadFile(folder_.Output());
    // The second replaces the first (the stand-in gave it the id 1).
    EXPECT_EQ(Calls(), "0 \"Ledgerix: Баланс: 100 руб\"\n1 \"Ledgerix: Баланс: 87.5 руб\"\n");
    EXPECT_EQ(folder_.StoredCountMinus(), 12.5);
    EXPECT_TRUE(app.Running()) << ReadFile(folder_.Output());
    app.Stop();
    const std::string out = ReadFile(folder_.Output());
    const std::string why = "ledgerix: no display (neither WAYLAND_DISPLAY nor DISPLAY is set)";
    const std::size_t first = out.find(why);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(why, first + 1), std::string::npos) << out;
}

TEST_F(ServiceMirrorE2eTest, WithoutAServerOneLineOnStderrAndTheServiceCountsOn) {
    ChildProcess app = Service();
    Dialer("100");
    ASSERT_TRUE(WaitUntil([&] { return Log().empty(); }, kLimit)) << ReadFile(folder_.Output());
    Dialer("87.50");
    ASSERT_TRUE(
        WaitUntil([&] { return Log().empty() && folder_.StoredCountMinus() == 12.5; }, kLimit))
        << ReadFile(folder_.Output());
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string out = ReadFile(folder_.Output());
            return out.find("cannot mirror") != std::string::npos;
        },
        kLimit));
    // It goes on counting after it.
    Dialer("80");
    ASSERT_TRUE(
        WaitUntil([&] { return Log().empty() && folder_.StoredCountMinus() == 20; }, kLimit));
    EXPECT_TRUE(app.Running()) << ReadFile(folder_.Output());
    app.Stop();
    const std::string out = ReadFile(folder_.Output());
    std::vector<std::string> said;
    for (std::size_t at = 0; (at = out.find("ledgerix: cannot mirror", at)) != std::string::npos;
         ++at) {
        said.push_back(out.substr(at, out.find('\n', at) - at));
    }
    ASSERT_EQ(said.size(), 1u) << out;
    EXPECT_NE(said[0].find("org.freedesktop.DBus.Error.ServiceUnknown"), std::string::npos)
        << said[0];
}

}  // namespace
}  // namespace ledgerix::testing
