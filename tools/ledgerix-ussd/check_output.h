#pragma once

#include <QRegularExpression>
#include <QString>
#include <optional>

#include "core/ussd_check.h"
#include "options.h"

namespace ledgerix::ussd {

// --check: what the reply says, for the settings window; nothing is written anywhere.
UssdCheck CheckReply(const QString& reply, const std::optional<QRegularExpression>& pattern);

// Prints the check's lines on stdout; the exit status: 0 when an amount was found.
int PrintCheck(const UssdCheck& check);

// --lookup: prints the operator's balance request from the provider database; the exit
// status: 0 when one was found.
int Lookup(const Options& options);

}  // namespace ledgerix::ussd
