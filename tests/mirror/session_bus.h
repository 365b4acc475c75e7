#pragma once

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "child_process.h"

namespace ledgerix::testing {

// A private D-Bus daemon standing in for the session bus (never the machine's), with
// python3-dbusmock stand-ins on it: the desktop's notification server (dbusmock's
// notification_daemon template) and the accessibility bus's status (a11y_status_template.py).
class SessionBus {
  public:
    explicit SessionBus(const std::filesystem::path& folder);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Starts the notification server's stand-in and waits until it has its name.
    ::testing::AssertionResult ServeNotifications();
    // Starts the accessibility status's stand-in, with the screen reader running or not.
    ::testing::AssertionResult ServeScreenReader(bool running);
    void Stop(const std::string& busName);
    // Runs `argv` on the bus as a stand-in of its own under `key`, and, given `busName`, waits
    // until it has that name. Stopped by Stop(key) or with the bus.
    ::testing::AssertionResult Run(const std::string& key, const std::vector<std::string>& argv,
                                   const std::string& busName = {});

    // The Notify calls the notification server's stand-in took for `appName`, one a line,
    // every argument with its D-Bus type (notify_calls.py).
    std::string NotifyCalls(const std::string& appName = "Ledgerix") const;
    // Notify as another program, so that the server's ids move on; the id it gave.
    std::uint32_t NotifyAsAnother();

    // A connection of this process to the bus, of a name never used before in the process
    // (Qt hands out the connection it has under a name); closed with the object.
    QDBusConnection Connect();
    const std::string& address() const { return address_; }

  private:
    ::testing::AssertionResult Serve(const std::string& busName,
                                     const std::vector<std::string>& arguments);
    bool NameOwned(const std::string& busName) const;

    std::filesystem::path folder_;
    std::string address_;
    std::unique_ptr<ChildProcess> daemon_;
    std::map<std::string, std::unique_ptr<ChildProcess>> standIns_;
    std::vector<QString> connections_;
};

}  // namespace ledgerix::testing
