#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ledgerix {

// Why a balance request over the modem failed, as ledgerix-ussd and the settings window
// both say it: one table, a Russian line for the window and the same meaning in English for
// the tool's stderr. The name is what `ledgerix-ussd --check` prints, so that the window can
// show its own line for the tool's failure.
enum class UssdFailure {
    NoModemManager,  // no ModemManager on the system bus (or no system bus)
    NoModem,         // ModemManager knows no modem (or not the one asked for)
    ModemNotReady,   // the modem is there but not registered: locked, disabled, registering
    NotAllowed,      // ModemManager refuses USSD outside the active session (polkit)
    Unsupported,     // the modem takes no USSD, or not on an LTE-only connection
    NetworkError,    // the network answered the request with an error
    NoReply,         // no reply in time
    NoCode,          // no balance request known for the operator
    Other,           // anything else; the detail says what
};

// What a failure's line may name; empty parts are left out of it.
struct UssdFailureDetail {
    std::string operatorName;  // ModemManager's OperatorName
    std::string operatorCode;  // MCC+MNC
    std::string code;          // the request sent
    long long timeoutMs = 0;   // the time waited for the reply
    std::string detail;        // the reason in the words of whoever gave it (English)
};

// The stable name ("no-modem", ...), and back; none for a name not in the table.
std::string_view UssdFailureName(UssdFailure failure);
std::optional<UssdFailure> UssdFailureFromName(std::string_view name);

// One line for the settings window (Russian, UTF-8) and for the tool's stderr (English).
std::string UssdFailureWindowText(UssdFailure failure, const UssdFailureDetail& detail);
std::string UssdFailureToolText(UssdFailure failure, const UssdFailureDetail& detail);

}  // namespace ledgerix
