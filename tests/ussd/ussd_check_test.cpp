// What ledgerix-ussd --check prints and the settings window reads: every reply comes back as
// it was, whatever line breaks, tabs or backslashes it holds, and every failure by its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/ussd_check.h"
#include "core/ussd_failure.h"

namespace ledgerix {
namespace {

TEST(UssdCheckLines, AReplyComesBackAsItWasWhateverItHolds) {
    const std::string replies[] = {
        "Баланс: 87,50 руб, оплачено до 20.12.2026",
        "Баланс:\n87,50 р.\r\nДоступно: 3 ГБ",
        "tab\there and a backslash \\ and \\n as text",
        "ends with a backslash \\",
        "",
    };
    for (const std::string& reply : replies) {
        SCOPED_TRACE(reply);
        UssdCheck check;
        check.code = "*100#";
        check.reply = reply;
        check.amount = "87.50";
        const std::string printed = FormatUssdCheck(check);
        // One field a line, whatever the reply holds.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 3) << printed;
        const UssdCheck read = ParseUssdCheck(printed);
        EXPECT_EQ(read.reply, reply);
        EXPECT_EQ(read.code, "*100#");
        EXPECT_EQ(read.amount, "87.50");
        EXPECT_FALSE(read.date);
        EXPECT_FALSE(read.failure);
    }
}

TEST(UssdCheckLines, EveryFailureIsReadBackByNameWithWhatItsLineNames) {
    for (const UssdFailure failure :
         {UssdFailure::NoModemManager, UssdFailure::NoModem, UssdFailure::ModemNotReady,
          UssdFailure::NotAllowed, UssdFailure::Unsupported, UssdFailure::NetworkError,
          UssdFailure::NoReply, UssdFailure::NoCode, UssdFailure::Other}) {
        SCOPED_TRACE(std::string(UssdFailureName(failure)));
        UssdCheck check;
        check.code = "*102#";
        check.failure = failure;
        check.detail.operatorName = "Билайн";
        check.detail.operatorCode = "25099";
        check.detail.timeoutMs = 30'000;
        check.detail.detail = "why\tit failed";
        const UssdCheck read = ParseUssdCheck(FormatUssdCheck(check));
        ASSERT_EQ(read.failure, failure);
        EXPECT_EQ(UssdFailureWindowText(failure, read.detail), UssdFailureWindowText(failure, [&] {
                      UssdFailureDetail detail = check.detail;
                      detail.code = "*102#";
                      return detail;
                  }()));
        EXPECT_EQ(UssdFailureFromName(UssdFailureName(failure)), failure);
    }
    // What a later tool may add is passed over; an unknown failure is still a failure.
    const UssdCheck read = ParseUssdCheck("balance-kind\tnew\nfailure\tno-sim\nno tab here\n");
    EXPECT_EQ(read.failure, UssdFailure::Other);
}

}  // namespace
}  // namespace ledgerix
