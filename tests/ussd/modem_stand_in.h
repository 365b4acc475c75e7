#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

namespace ledgerix::testing {

// A private D-Bus daemon standing in for the system bus, with a ModemManager stand-in on
// it (python3-dbusmock and modemmanager_template.py). The bus's address is put in this
// process's DBUS_SYSTEM_BUS_ADDRESS, which the programs it starts inherit.
class ModemStandIn {
  public:
    explicit ModemStandIn(const std::filesystem::path& folder);
    ~ModemStandIn();

    // Starts ModemManager's stand-in with the template's parameters (a JSON object) and
    // waits until it has its name on the bus.
    ::testing::AssertionResult Serve(const std::string& parameters);
    // Stops the stand-in (the bus stays).
    void StopServing();

    // Sets a property of the modem at `path` (ModemManager's Modem/0 by default) as a
    // dbus-send value ("int32:8", "uint32:1"); the stand-in signals PropertiesChanged.
    ::testing::AssertionResult SetProperty(
        const std::string& interface, const std::string& property, const std::string& value,
        const std::string& path = "/org/freedesktop/ModemManager1/Modem/0");
    // A modem plugged in (the template's parameters for it) or out while it serves.
    ::testing::AssertionResult Plug(const std::string& parameters);
    ::testing::AssertionResult Unplug(int index);

    // The calls the stand-in has taken, one a line ("Cancel", "Initiate "*100#"").
    std::string Calls() const;
    const std::string& address() const { return address_; }

  private:
    bool NameOwned();
    ::testing::AssertionResult CallRoot(const std::string& method, const std::string& argument);
    std::filesystem::path folder_;
    std::string address_;
    std::unique_ptr<ChildProcess> bus_;
    std::unique_ptr<ChildProcess> modemManager_;
};

// The line that ledgerix-ussd writes, with the time of day taken off: "ussd -5.30 01.02.2027".
// Empty when the text is not exactly one such line with its LF.
std::string WithoutTime(const std::string& logText);

}  // namespace ledgerix::testing
