#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/ussd_failure.h"

namespace ledgerix {

// What `ledgerix-ussd --check` prints on stdout and the settings window reads: one field a
// line, "<name>\t<value>\n", the value with backslash, tab, CR and LF written as \\, \t, \r,
// \n. Fields that are not known are left out; unknown names are skipped by the reader.
//   code      the request sent, or the code found for an operator (--lookup)
//   reply     the operator's reply as text
//   amount    the amount found in it, as the log's line has it ("87.50")
//   date      the payment date found, "20.12.2026"
//   failure   the failure's name (UssdFailureName), with operator, operatorcode, timeout
//             (ms) and detail for its line
struct UssdCheck {
    std::optional<std::string> code;
    std::optional<std::string> reply;
    std::optional<std::string> amount;
    std::optional<std::string> date;
    std::optional<UssdFailure> failure;
    UssdFailureDetail detail;
};

std::string FormatUssdCheck(const UssdCheck& check);
UssdCheck ParseUssdCheck(std::string_view text);

}  // namespace ledgerix
