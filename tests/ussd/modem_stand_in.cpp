#include "modem_stand_in.h"

#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace ledgerix::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

ModemStandIn::ModemStandIn(const fs::path& folder)
    : folder_(folder), address_("unix:path=" + (folder / "system_bus").string()) {
    // With --nofork the daemon stays the direct child, so bus_ can see whether it runs and can
    // stop it.
    bus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{DBUS_DAEMON, "--config-file=" STAND_IN_BUS_CONFIG,
                                 "--address=" + address_, "--nofork", "--nopidfile"},
        std::vector<std::string>{}, folder / "bus.out");
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
    // Ends early if the daemon dies. The result is dropped because a constructor can't return one;
    // Serve checks the bus again and reports.
    WaitUntil([&] { return fs::exists(folder / "system_bus") || !bus_->Running(); }, 20s);
}

ModemStandIn::~ModemStandIn() {
    StopServing();
    bus_.reset();
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

bool ModemStandIn::NameOwned() {
    const fs::path answer = folder_ / "name.out";
    // An answer left by the previous poll must not be read as this one's.
    fs::remove(answer);
    const int status =
        RunToEnd({"/usr/bin/dbus-send", "--bus=" + address_, "--print-reply",
                  "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                  "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.ModemManager1"},
                 answer);
    // dbus-send also exits with 0 when the reply is false, so the text decides.
    return status == 0 && ReadFile(answer).find("boolean true") != std::string::npos;
}

::testing::AssertionResult ModemStandIn::Serve(const std::string& parameters) {
    if (!bus_->Running()) {
        return ::testing::AssertionFailure() << "the private bus (" DBUS_DAEMON ") did not start: "
                                             << ReadFile(folder_ / "bus.out");
    }
    StopServing();
    fs::remove(folder_ / "calls.log");
    modemManager_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{DBUSMOCK_PYTHON, "-m", "dbusmock", "--template", STAND_IN_TEMPLATE,
                                 "--logfile", (folder_ / "calls.log").string(), "--parameters",
                                 parameters},
        std::vector<std::string>{"DBUS_SYSTEM_BUS_ADDRESS=" + address_},
        folder_ / "modem_manager.out");
    // The wait also ends when the process exits, so a Python without dbusmock fails without using
    // up the 30 s. The second Running check tells that exit from a name that was taken.
    if (!WaitUntil([&] { return NameOwned() || !modemManager_->Running(); }, 30s) ||
        !modemManager_->Running()) {
        return ::testing::AssertionFailure()
               << "the ModemManager stand-in (" DBUSMOCK_PYTHON
                  " -m dbusmock, package python3-dbusmock) did not start: "
               << ReadFile(folder_ / "modem_manager.out");
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ModemStandIn::SetProperty(const std::string& interface,
                                                     const std::string& property,
                                                     const std::string& value,
                                                     const std::string& path) {
    const fs::path answer = folder_ / "set.out";
    // --print-reply makes dbus-send wait for the answer, so a refusal shows in the exit status and
    // its text in the file. The value "int32:8" is sent as "variant:int32:8".
    const int status = RunToEnd(
        {"/usr/bin/dbus-send", "--bus=" + address_, "--print-reply",
         "--dest=org.freedesktop.ModemManager1", path, "org.freedesktop.DBus.Properties.Set",
         "string:" + interface, "string:" + property, "variant:" + value},
        answer);
    if (status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cannot set " << property << ": " << ReadFile(answer);
}

::testing::AssertionResult ModemStandIn::CallRoot(const std::string& method,
                                                  const std::string& argument) {
    // The argument comes with its dbus-send type: Unplug(1) calls UnplugModem with "int32:1".
    const fs::path answer = folder_ / "call.out";
    const int status =
        RunToEnd({"/usr/bin/dbus-send", "--bus=" + address_, "--print-reply",
                  "--dest=org.freedesktop.ModemManager1", "/org/freedesktop/ModemManager1",
                  "org.freedesktop.ModemManager1." + method, argument},
                 answer);
    if (status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << method << " failed: " << ReadFile(answer);
}

::testing::AssertionResult ModemStandIn::Plug(const std::string& parameters) {
    return CallRoot("PlugModem", "string:" + parameters);
}

::testing::AssertionResult ModemStandIn::Unplug(int index) {
    return CallRoot("UnplugModem", "int32:" + std::to_string(index));
}

void ModemStandIn::StopServing() {
    modemManager_.reset();
}

std::string ModemStandIn::Calls() const {
    // The log's lines are "<time> <call>"; only Ussd's methods matter here.
    std::istringstream log(ReadFile(folder_ / "calls.log"));
    std::string calls;
    for (std::string line; std::getline(log, line);) {
        // Only the first blank splits the line, so blanks within the call itself are kept. A line
        // with no blank is skipped.
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        const std::string call = line.substr(blank + 1);
        if (call.starts_with("Initiate") || call.starts_with("Cancel") ||
            call.starts_with("Respond")) {
            calls += call + '\n';
        }
    }
    return calls;
}

std::string WithoutTime(const std::string& logText) {
    // regex_match has to cover the whole text and the group can't cross an LF, so two lines give
    // an empty string. "12:34:56 ussd -5.30 01.02.2027" with its LF gives "ussd -5.30 01.02.2027".
    static const std::regex line("[0-2][0-9]:[0-5][0-9]:[0-5][0-9] ([^\n]*)\n");
    std::smatch match;
    return std::regex_match(logText, match, line) ? match[1].str() : std::string();
}

}  // namespace ledgerix::testing
