// A service whose settings choose no log says what to do, once a run; not while the settings
// are still to be read from a busy hive, and never when a log is chosen.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/service_state.h"

namespace ledgerix {
namespace {

TEST(NoLogNotice, SaidOnceWhenTheSettingsReadChooseNoLog) {
    const struct {
        const char* what;
        std::string logPath;
        bool settingsOwed;
        bool said;
    } cases[] = {
        {"no log chosen", "", false, true},
        {"a log chosen", "/home/u/kam.log", false, false},
        {"the settings not read yet", "", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceState state;
        state.settings.logPath = c.logPath;
        state.owed.settings = c.settingsOwed;
        const std::optional<std::string> notice = TakeNoLogNotice(state);
        if (c.said) {
            EXPECT_EQ(notice, "ledgerix: Выберите файл журнала или модем в настройках");
        } else {
            EXPECT_EQ(notice, std::nullopt);
        }
        EXPECT_EQ(TakeNoLogNotice(state), std::nullopt) << "said again";
    }

    // Settings read only later (the hive was busy at the start): said then.
    ServiceState state;
    state.owed.settings = true;
    EXPECT_EQ(TakeNoLogNotice(state), std::nullopt);
    state.owed.settings = false;
    EXPECT_NE(TakeNoLogNotice(state), std::nullopt);
}

}  // namespace
}  // namespace ledgerix
