#pragma once

#include <QByteArray>
#include <QString>

namespace ledgerix::ussd {

// The balance check of an operator in a mobile-broadband-provider-info database
// (serviceproviders.xml): the <balance-check><ussd> of the providers whose <gsm> lists a
// <network-id> with mcc + mnc equal to operatorCode (the modem's MCC and MNC, "25001").
struct BalanceCode {
    enum class Kind { Found, Unknown, Ambiguous, Unreadable, NotACode };
    Kind kind = Kind::Unknown;
    QString code;     // Found, and NotACode (the text that cannot be sent)
    QString problem;  // Ambiguous (the codes) and Unreadable (why)
};

// Several providers may share a network (virtual operators); when their codes differ, none
// is guessed: sending the wrong request may well cost money or change a tariff. A code that
// --code would refuse (IsUssdCode: a line end in it, say) is never sent either.
// The database is read only from a regular file (never a FIFO or a device, which could
// keep us waiting) of at most kLargestDatabase bytes (the real one is well under 1 MiB).
BalanceCode FindBalanceCode(const QString& databasePath, const QString& operatorCode);
inline constexpr qint64 kLargestDatabase = 8 << 20;

// The same for the database's content.
BalanceCode FindBalanceCodeIn(const QByteArray& database, const QString& operatorCode);

}  // namespace ledgerix::ussd
