#pragma once

#include <QString>

namespace ledgerix::ussd {

// The balance check of an operator in a mobile-broadband-provider-info database
// (serviceproviders.xml): the <balance-check><ussd> of the providers whose <gsm> lists a
// <network-id> with mcc + mnc equal to operatorCode (the modem's MCC and MNC, "25001").
struct BalanceCode {
    enum class Kind { Found, Unknown, Ambiguous, Unreadable };
    Kind kind = Kind::Unknown;
    QString code;     // Found
    QString problem;  // Ambiguous (the codes) and Unreadable (why)
};

// Several providers may share a network (virtual operators); when their codes differ, none
// is guessed: sending the wrong request may well cost money or change a tariff.
BalanceCode FindBalanceCode(const QString& databasePath, const QString& operatorCode);

}  // namespace ledgerix::ussd
