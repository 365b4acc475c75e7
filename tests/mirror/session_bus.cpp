#include "session_bus.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>

namespace ledgerix::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

SessionBus::SessionBus(const fs::path& folder)
    : folder_(folder), address_("unix:path=" + (folder / "session_bus").string()) {
    // With --nofork the daemon stays the process started here, so Running() speaks of the daemon
    // itself and not of a parent that has already exited.
    daemon_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{DBUS_DAEMON, "--config-file=" BUS_CONFIG, "--address=" + address_,
                                 "--nofork", "--nopidfile"},
        std::vector<std::string>{}, folder / "bus.out");
    // The socket's file shows that the daemon listens. A daemon that exits ends the wait early;
    // nothing is reported here, Run() does that.
    WaitUntil([&] { return fs::exists(folder / "session_bus") || !daemon_->Running(); }, 20s);
}

SessionBus::~SessionBus() {
    for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
    standIns_.clear();
    daemon_.reset();
}

bool SessionBus::NameOwned(const std::string& busName) const {
    const fs::path answer = folder_ / "name.out";
    fs::remove(answer);  // the program's output is appended
    const int status = RunToEnd(
        {"/usr/bin/dbus-send", "--bus=" + address_, "--print-reply", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + busName},
        answer);
    // A failed query counts as "not owned", so Stop() does not wait out its limit when the bus
    // itself is gone.
    return status == 0 && ReadFile(answer).find("boolean true") != std::string::npos;
}

::testing::AssertionResult SessionBus::Serve(const std::string& busName,
                                             const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{DBUSMOCK_PYTHON, "-m", "dbusmock"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Run(busName, argv, busName);
}

::testing::AssertionResult SessionBus::Run(const std::string& key,
                                           const std::vector<std::string>& argv,
                                           const std::string& busName) {
    if (!daemon_->Running()) {
        return ::testing::AssertionFailure() << "the private bus (" DBUS_DAEMON ") did not start: "
                                             << ReadFile(folder_ / "bus.out");
    }
    // Without this, a predecessor still holding the name would satisfy the wait below before the
    // new process is ready.
    Stop(key);
    const fs::path output = folder_ / (key + ".out");
    auto& standIn = standIns_[key];
    standIn = std::make_unique<ChildProcess>(
        argv, std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + address_}, output);
    if (busName.empty()) return ::testing::AssertionSuccess();
    if (!WaitUntil([&] { return NameOwned(busName) || !standIn->Running(); }, 30s) ||
        !standIn->Running()) {
        return ::testing::AssertionFailure()
               << "the stand-in for " << busName << " (" << argv.front() << " " << argv.at(1)
               << ", package python3-dbusmock) did not start: " << ReadFile(output);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SessionBus::ServeNotifications() {
    return Serve("org.freedesktop.Notifications", {"--template", "notification_daemon"});
}

::testing::AssertionResult SessionBus::ServeScreenReader(bool running) {
    return Serve("org.a11y.Bus",
                 {"--template", A11Y_TEMPLATE, "--parameters",
                  running ? R"({"screen_reader": true})" : R"({"screen_reader": false})"});
}

void SessionBus::Stop(const std::string& busName) {
    standIns_.erase(busName);
    WaitUntil([&] { return !NameOwned(busName); }, 20s);
}

std::string SessionBus::NotifyCalls(const std::string& appName) const {
    const fs::path answer = folder_ / "calls.out";
    fs::remove(answer);
    ChildProcess helper({DBUSMOCK_PYTHON, NOTIFY_CALLS, appName},
                        {"DBUS_SESSION_BUS_ADDRESS=" + address_}, answer);
    WaitUntil([&] { return !helper.Running(); }, 30s);
    // The failure is returned as text, so a test comparing the calls fails with the reason in its
    // message.
    if (helper.ExitStatus() != 0) return "notify_calls.py failed: " + ReadFile(answer);
    return ReadFile(answer);
}

QDBusConnection SessionBus::Connect() {
    // Static, so the numbering runs on across SessionBus objects: if one fixture used
    // mirror-test-1, the next gets mirror-test-2.
    static int made = 0;
    connections_.push_back(QStringLiteral("mirror-test-%1").arg(++made));
    return QDBusConnection::connectToBus(QString::fromStdString(address_), connections_.back());
}

std::uint32_t SessionBus::NotifyAsAnother() {
    QDBusConnection bus = Connect();
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The D-Bus signature follows from the C++ types, so the replaced id must be 0u, not 0; zero
    // replaces nothing.
    notify << QStringLiteral("another") << 0u << QString() << QStringLiteral("summary") << QString()
           << QStringList() << QVariantMap() << -1;
    const QDBusReply<uint> id = bus.call(notify);
    // A failed call gives 0, which the server never hands out as an id.
    return id.isValid() ? id.value() : 0;
}

}  // namespace ledgerix::testing
