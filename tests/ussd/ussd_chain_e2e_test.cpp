// The whole chain: the modem (its stand-in) tells a lower balance, ledgerix-ussd appends the
// line, and the real `ledgerix /service` takes it from the log and counts the debit.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "child_process.h"
#include "e2e_hive.h"
#include "modem_stand_in.h"

namespace ledgerix::testing {
namespace {

using namespace std::chrono_literals;

TEST(UssdChainE2e, ALowerBalanceFromTheModemMovesTheDaysCounterByTheDebit) {
    E2eFolder folder;
    ModemStandIn standIn(folder.path());
    ASSERT_TRUE(standIn.Serve(
        R"({"replies": ["Баланс: 250,00 р.", "Ваш баланс 237,55 руб. Следующее списание 01.02.2099"]})"));
    folder.StoreSettings(folder.Log().string(), 100);

    ChildProcess service({LEDGERIX_BINARY, "/service"}, {}, folder.Output());
    const auto ussd = [&] {
        const std::filesystem::path output = folder.path() / "ussd.out";
        const int status = RunToEnd({USSD_BINARY, "--code", "*100#"}, output);
        EXPECT_EQ(status, 0) << ReadFile(output);
    };

    // The first reading after the splash takes 250 as a top-up from nothing and empties the
    // log; the log path comes to ledgerix-ussd from the same settings.
    ussd();
    ASSERT_EQ(WithoutTime(ReadFile(folder.Log())), "ussd 250.00");
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(folder.Log()).empty(); }, 40s))
        << ReadFile(folder.Output());
    EXPECT_FALSE(folder.StoredCountMinus().value_or(0) > 0);

    ussd();
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto minus = folder.StoredCountMinus();
            return ReadFile(folder.Log()).empty() && minus && *minus > 12.44 && *minus < 12.46;
        },
        40s))
        << "counter " << folder.StoredCountMinus().value_or(-1) << "\n"
        << ReadFile(folder.Output());
    EXPECT_TRUE(service.Running()) << ReadFile(folder.Output());
}

}  // namespace
}  // namespace ledgerix::testing
