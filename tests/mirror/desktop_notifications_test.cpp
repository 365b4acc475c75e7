// The mirror of service mode's notifications against stand-ins of the desktop's notification
// server and of the accessibility bus's status, on a private session bus.

#include "ui/desktop_notifications.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "child_process.h"
#include "core/notification_mirror.h"
#include "session_bus.h"

namespace ledgerix {
namespace {

using testing::ReadFile;
using testing::SessionBus;
using testing::TempFolder;

const MirrorTexts kDebit{"Ledgerix: Баланс: 87.5 руб",
                         "Списано: 12.5 руб\nДата действия платежа: 25.12.2099", kNormalUrgency};
const MirrorTexts kWarning{
    "Ledgerix: Баланс: 80 руб",
    "Списано: 7.5 руб\nДата действия платежа: 16.12.2026\nСрок платежа заканчивается",
    kCriticalUrgency};

// What a Notify call of the mirror carries, as notify_calls.py writes it.
std::string Call(std::uint32_t replaces, const MirrorTexts& texts) {
    const auto quoted = [](std::string text) {
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
            text.replace(at, 1, "\\n");
        }
        return '"' + text + '"';
    };
    return "s:\"Ledgerix\" u:" + std::to_string(replaces) +
           " s:\"ledgerix\" s:" + quoted(texts.summary) + " s:" + quoted(texts.body) +
           " as:[] a{sv}:{\"desktop-entry\": s:\"invalid.tornvale.ledgerix\", \"urgency\": y:" +
           std::to_string(texts.urgency) + "} i:-1\n";
}

// Waits (a deadline against a hang) until every question and notification has its answer.
::testing::AssertionResult Settle(const DesktopNotifications& mirror) {
    if (QTest::qWaitFor([&] { return mirror.Settled(); }, 30000)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the bus did not answer within 30 s";
}

// What this process writes on stderr while the object lives.
class StderrCapture {
  public:
    explicit StderrCapture(const std::filesystem::path& file) : file_(file) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        std::FILE* target = std::fopen(file.c_str(), "w");
        dup2(fileno(target), STDERR_FILENO);
        std::fclose(target);
    }
    ~StderrCapture() { Restore(); }
    std::string Text() {
        Restore();
        return ReadFile(file_);
    }

  private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::filesystem::path file_;
    int saved_ = -1;
};

class DesktopNotificationsTest : public ::testing::Test {
  protected:
    TempFolder folder_;
    SessionBus bus_{folder_.path()};
};

// Every argument as the desktop's notification servers take it, the urgency a byte; each
// notification replaces the one before by the id the server gave it, not by a guess.
TEST_F(DesktopNotificationsTest, EachCallCarriesTheNotificationAndReplacesTheOneBefore) {
    ASSERT_TRUE(bus_.ServeNotifications());
    // Another program's notifications first, so that the mirror's id is none of the first.
    ASSERT_EQ(bus_.NotifyAsAnother(), 1u);
    ASSERT_EQ(bus_.NotifyAsAnother(), 2u);

    DesktopNotifications mirror(bus_.Connect());
    mirror.Mirror(kDebit, true);
    ASSERT_TRUE(Settle(mirror));
    EXPECT_EQ(mirror.LastId(), 3u);
    mirror.Mirror(kWarning, true);
    ASSERT_TRUE(Settle(mirror));
    EXPECT_EQ(bus_.NotifyCalls(), Call(0, kDebit) + Call(3, kWarning));
}

// Three notifications given at once: sent one after the other, each replacing the one before,
// and the last one given is the last one sent.
TEST_F(DesktopNotificationsTest, NotificationsGivenTogetherAreSentInTurn) {
    ASSERT_TRUE(bus_.ServeNotifications());
    ASSERT_EQ(bus_.NotifyAsAnother(), 1u);
    DesktopNotifications mirror(bus_.Connect());
    mirror.Mirror(kDebit, true);
    mirror.Mirror(kWarning, true);
    mirror.Mirror(kDebit, true);
    ASSERT_TRUE(Settle(mirror));
    EXPECT_EQ(bus_.NotifyCalls(), Call(0, kDebit) + Call(2, kDebit));
}

// The stored setting decides whether a screen reader runs or not; with none stored, the
// screen reader does, and where the accessibility bus does not answer there is none.
TEST_F(DesktopNotificationsTest, TheStoredSettingElseTheScreenReaderSwitchesTheMirror) {
    enum class Reader { NotOnTheBus, Off, On };
    const struct {
        const char* what;
        std::optional<bool> stored;
        Reader reader;
        bool mirrored;
    } cases[] = {
        {"nothing stored, no accessibility bus", std::nullopt, Reader::NotOnTheBus, false},
        {"nothing stored, no screen reader", std::nullopt, Reader::Off, false},
        {"nothing stored, a screen reader", std::nullopt, Reader::On, true},
        {"stored 0, a screen reader", false, Reader::On, false},
        {"stored 1, no accessibility bus", true, Reader::NotOnTheBus, true},
        {"stored 1, no screen reader", true, Reader::Off, true},
    };
    ASSERT_TRUE(bus_.ServeNotifications());
    for (const auto& c : cases) {
        ASSERT_TRUE(bus_.ServeNotifications()) << c.what;  // afresh: no calls yet
        if (c.reader == Reader::NotOnTheBus) {
            bus_.Stop("org.a11y.Bus");
        } else {
            ASSERT_TRUE(bus_.ServeScreenReader(c.reader == Reader::On)) << c.what;
        }
        DesktopNotifications mirror(bus_.Connect());
        mirror.Mirror(kDebit, c.stored);
        ASSERT_TRUE(Settle(mirror)) << c.what;
        EXPECT_EQ(bus_.NotifyCalls(), c.mirrored ? Call(0, kDebit) : "") << c.what;
    }
}

// No server on the bus, or no bus at all: one line on stderr, once, and nothing else fails;
// a server that comes later takes the next notification.
TEST_F(DesktopNotificationsTest, WithoutAServerOneLineIsSaidOnceAndTheMirrorGoesOn) {
    for (const bool busThere : {true, false}) {
        const char* what = busThere ? "no server on the bus" : "no bus";
        bus_.Stop("org.freedesktop.Notifications");
        DesktopNotifications mirror(busThere ? bus_.Connect()
                                             : QDBusConnection(QStringLiteral("no-such-bus")));
        StderrCapture stderrText(folder_.path() / "stderr.txt");
        for (int i = 0; i < 3; ++i) {
            mirror.Mirror(i == 1 ? kWarning : kDebit, true);
            ASSERT_TRUE(Settle(mirror)) << what;
        }
        const std::string said = stderrText.Text();
        EXPECT_EQ(said.rfind("ledgerix: cannot mirror the notifications to the desktop's "
                             "notification server (",
                             0),
                  0u)
            << what << ": " << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << what << ": " << said;
        EXPECT_EQ(mirror.LastId(), 0u) << what;
        if (!busThere) continue;

        ASSERT_TRUE(bus_.ServeNotifications());
        mirror.Mirror(kDebit, true);
        ASSERT_TRUE(Settle(mirror));
        EXPECT_EQ(bus_.NotifyCalls(), Call(0, kDebit));
        EXPECT_EQ(mirror.LastId(), 1u);
    }
}

// A peer that takes the call and never answers (tests/bus/hung_peer.py): however many
// notifications come meanwhile, one question or notification is on its way at a time, and it
// is given up within seconds, so that the mirror settles and the latest one is still offered.
TEST_F(DesktopNotificationsTest, AHungPeerHasOneCallAtATimeAndIsGivenUp) {
    const struct {
        const char* hung;
        std::optional<bool> stored;
        const char* call;
    } cases[] = {
        {"org.a11y.Bus", std::nullopt, "org.freedesktop.DBus.Properties.Get"},
        {"org.freedesktop.Notifications", true, "org.freedesktop.Notifications.Notify"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path calls = folder_.path() / (std::string(c.hung) + ".calls");
        ASSERT_TRUE(bus_.Run(c.hung, {DBUSMOCK_PYTHON, HUNG_PEER, calls.string(), c.hung}, c.hung));
        DesktopNotifications mirror(bus_.Connect());
        for (const MirrorTexts& texts : {kDebit, kWarning, kDebit}) {
            mirror.Mirror(texts, c.stored);
            QTest::qWait(300);
        }
        EXPECT_FALSE(mirror.Settled()) << c.hung;
        std::string taken = ReadFile(calls);
        EXPECT_EQ(std::count(taken.begin(), taken.end(), '\n'), 1) << c.hung << ":\n" << taken;
        EXPECT_NE(taken.find(c.call), std::string::npos) << c.hung << ":\n" << taken;
        ASSERT_TRUE(Settle(mirror)) << c.hung;
        bus_.Stop(c.hung);
    }
}

}  // namespace
}  // namespace ledgerix
