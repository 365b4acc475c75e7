// The Poller against the ModemManager stand-in: after a failed reading, a modem that
// registers in a network (its State signalled by PropertiesChanged) is asked at once, and
// once: its 3GPP registration, which comes first, is no reason to ask. Its clock is a fake one that
// never moves and its retries wait an hour, so only the signal can bring the next reading within
// the test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>
#include <chrono>
#include <string>

#include "modem_request.h"
#include "modem_stand_in.h"
#include "platform/fakes/fake_platform.h"
#include "poller.h"

namespace ledgerix::testing {
namespace {

using namespace std::chrono_literals;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "poller_bus_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

bool Within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    return WaitUntil(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            return done();
        },
        limit);
}

TEST(Poller, AModemThatRegistersAfterAFailureIsAskedAtOnce) {
    App();
    ussd::RegisterDBusTypes();
    constexpr std::int64_t kHour = 3'600'000;
    const struct {
        const char* registration;  // the 3GPP registration first: not yet a reason to ask
        const char* state;         // the modem's State, registered
    } cases[] = {
        {"uint32:1", "int32:8"},   // home, registered
        {"uint32:5", "int32:11"},  // roaming, connected
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        TempFolder folder;
        ModemStandIn standIn(folder.path());
        ASSERT_TRUE(standIn.Serve(R"({"state": 7, "registration": 2})"));
        QDBusConnection bus = QDBusConnection::connectToBus(
            QString::fromStdString(standIn.address()), QStringLiteral("poller_bus_test"));
        ASSERT_TRUE(bus.isConnected());
        {
            fakes::FakeClock clock;
            clock.Set(CalendarTime{2027, 1, 1, 8, 0, 0, 0});
            int asked = 0;
            ussd::Poller* self = nullptr;
            ussd::Poller poller(
                bus, clock, kHour,
                [&] {
                    ++asked;
                    // A reading that fails, as one does while the modem is not registered.
                    QTimer::singleShot(0, [&] { self->Ended(false); });
                },
                kHour);
            self = &poller;
            poller.Start();
            ASSERT_EQ(asked, 1);
            // The failure has been taken; then the modem registers, as ModemManager tells it.
            ASSERT_TRUE(Within(5s, [] { return true; }));
            ASSERT_TRUE(standIn.SetProperty(ussd::kModem3gppInterface, "RegistrationState",
                                            c.registration));
            ASSERT_TRUE(standIn.SetProperty(ussd::kModemInterface, "State", c.state));
            EXPECT_TRUE(Within(30s, [&] { return asked >= 2; })) << "not asked after it registered";
            EXPECT_EQ(asked, 2);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("poller_bus_test"));
    }
}

}  // namespace
}  // namespace ledgerix::testing
