/*
 * Fills a UssdCheck from a reply or from a provider database search and prints it on stdout,
 * leaving the log alone. CheckReply only builds the record, so PrintCheck serves a reply given as
 * an option and one fetched from the modem alike, while Lookup fills and prints its own.
 */
#include "check_output.h"

#include <cstdio>

#include "providers.h"
#include "reply_text.h"

namespace ledgerix::ussd {

UssdCheck CheckReply(const QString& reply, const std::optional<QRegularExpression>& pattern) {
    UssdCheck check;
    QString problem;
    const std::optional<QString> text = DecodeReply(reply, problem);
    if (!text) {
        // With no decoded text to search, the reply is kept as it came, and amount and date stay
        // unset.
        check.reply = reply.toStdString();
        check.failure = UssdFailure::Other;
        check.detail.detail =
            "the reply is hex digits but no clean UCS-2 (" + problem.toStdString() + ")";
        return check;
    }
    check.reply = text->toStdString();
    check.amount = pattern ? FindAmount(*text, *pattern) : FindAmount(*text);
    check.date = FindDate(*text);
    return check;
}

int PrintCheck(const UssdCheck& check) {
    std::fputs(FormatUssdCheck(check).c_str(), stdout);
    std::fflush(stdout);
    return check.amount ? 0 : 1;
}

int Lookup(const Options& options) {
    const QString providers = QString::fromStdString(ProvidersFile(options));
    // options.lookup must be set, as RunMode makes sure before it calls this.
    const BalanceCode found = FindBalanceCode(providers, QString::fromStdString(*options.lookup));
    UssdCheck check;
    if (found.kind == BalanceCode::Kind::Found) {
        check.code = found.code.toStdString();
    } else {
        check.failure =
            found.kind == BalanceCode::Kind::Unknown ? UssdFailure::NoCode : UssdFailure::Other;
        check.detail.operatorCode = *options.lookup;
        check.detail.detail = found.problem.toStdString();
    }
    std::fputs(FormatUssdCheck(check).c_str(), stdout);
    std::fflush(stdout);
    return check.code ? 0 : 1;
}

}  // namespace ledgerix::ussd
