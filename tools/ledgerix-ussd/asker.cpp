#include "asker.h"

#include <QDBusConnection>

#include "balance_line.h"
#include "core/amount_parse.h"
#include "core/one_line.h"
#include "log_append.h"
#include "platform/clock.h"
#include "reply_text.h"
#include "say.h"
#include "store/settings_store.h"

namespace ledgerix::ussd {

RequestSettings RequestSettingsFor(const Options& options, QElapsedTimer since) {
    RequestSettings settings;
    settings.modem = QString::fromStdString(options.modem);
    settings.code = QString::fromStdString(options.code);
    settings.providers = QString::fromStdString(ProvidersFile(options));
    settings.timeoutMs = static_cast<int>(options.timeoutMs);
    settings.since = since;
    return settings;
}

void Asker::Ask() {
    if (busy_ || stopping_) return;
    log_ =
        options_.log.empty() ? GetLogPath(*services_.codePage, store::AtHive(hive_)) : options_.log;
    if (log_.empty()) {
        Say("no log to write to: pass --log, or choose the log in Ledgerix's settings");
        if (after_) after_(false);
        return;
    }
    if (const auto problem = CheckLog(log_)) {
        Say("cannot write the log " + ledgerix::OneLine(log_, kQuoteBytes) + ": " + *problem);
        if (after_) after_(false);
        return;
    }
    busy_ = true;
    const RequestSettings settings = RequestSettingsFor(options_, since_);
    since_.invalidate();
    // The previous request has called back already; nothing of it runs now.
    request_ = std::make_unique<ModemRequest>(QDBusConnection::systemBus(), settings,
                                              [this](const Outcome& outcome) {
                                                  busy_ = false;
                                                  const Taken taken = Take(outcome);
                                                  // A stop is handled by the stop signal's
                                                  // own handler, which comes next.
                                                  if (taken == Taken::Stopped) return;
                                                  if (after_) after_(taken == Taken::Written);
                                              });
    request_->Start();
}

bool Asker::Stop() {
    if (busy_ && request_) request_->Abandon();
    busy_ = false;
    stopping_ = true;
    return stoppedAtLock_;
}

Asker::Taken Asker::Take(const Outcome& outcome) {
    if (!outcome.ok) {
        Say(outcome.error);
        return Taken::Failed;
    }
    const QString code = OneLine(outcome.code);
    QString problem;
    const std::optional<QString> text = DecodeReply(outcome.reply, problem);
    if (!text) {
        Say(QStringLiteral("the reply to ") + code +
            QStringLiteral(" is hex digits but no clean UCS-2 (") + problem +
            QStringLiteral("); nothing is written: ") + OneLine(outcome.reply));
        return Taken::Failed;
    }
    const std::optional<std::string> amount = AmountToWrite(code, *text);
    if (!amount) return Taken::Failed;
    return Append(*amount, *text);
}

std::optional<std::string> Asker::AmountToWrite(const QString& code, const QString& text) {
    const AmountReading reading =
        pattern_ ? AmountReading{FindAmount(text, *pattern_), {}} : ReadAmount(text);
    const std::optional<std::string>& amount = reading.amount;
    if (!amount && !reading.problem.isEmpty()) {
        Say(QStringLiteral("no certain amount in the reply to ") + code + QStringLiteral(" (") +
            reading.problem + QStringLiteral("); nothing is written: ") + OneLine(text));
        return std::nullopt;
    }
    if (!amount) {
        Say(QStringLiteral("no amount in the reply to ") + code + QStringLiteral(": ") +
            OneLine(text));
        return std::nullopt;
    }
    if (!ReaderTakes(*amount)) {
        // Too long to be read, or beyond what any account holds.
        const QString why = amount->size() > kMaxAmountText
                                ? QStringLiteral("%1 characters, at most %2")
                                      .arg(amount->size())
                                      .arg(kMaxAmountText)
                                : QStringLiteral("beyond 10^12 either way, which no balance is");
        Say(QStringLiteral("the amount in the reply to ") + code +
            QStringLiteral(" is one that Ledgerix would not read (") + why +
            QStringLiteral("); nothing is written: ") + OneLine(text));
        return std::nullopt;
    }
    return amount;
}

Asker::Taken Asker::Append(const std::string& amount, const QString& text) {
    const CalendarTime now = services_.clock->LocalTime();
    std::string date;
    if (options_.payday != 0) {
        date = PaydayDate(now, options_.payday);
    } else if (const auto found = FindDate(text)) {
        date = *found;
    }
    // The lock is waited for no longer than the reply was, and a stop signal ends the wait.
    std::string why;
    switch (
        AppendLine(log_, LogLine(now, amount, date), LockWait{options_.timeoutMs, stopFd_}, why)) {
        case Appended::Written:
            return Taken::Written;
        case Appended::Stopped:
            stoppedAtLock_ = true;
            stopping_ = true;
            return Taken::Stopped;
        case Appended::Failed:
            break;
    }
    Say("cannot write the log " + ledgerix::OneLine(log_, kQuoteBytes) + ": " + why);
    return Taken::Failed;
}

}  // namespace ledgerix::ussd
