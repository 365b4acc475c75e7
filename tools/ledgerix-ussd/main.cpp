// ledgerix-ussd: asks the modem for the balance through ModemManager and appends the line
// that Ledgerix reads to the dialer log, once or at an interval.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "autostart_install.h"
#include "balance_line.h"
#include "core/amount_parse.h"
#include "core/one_line.h"
#include "core/ussd_check.h"
#include "log_append.h"
#include "modem_request.h"
#include "options.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/services.h"
#include "poller.h"
#include "poller_lock.h"
#include "providers.h"
#include "registry/hive.h"
#include "reply_text.h"
#include "store/settings_store.h"

namespace ledgerix::ussd {
namespace {

// The longest message said: the quotes in it are cut where they are made, this is for
// whatever else could be long (an argument given on the command line).
constexpr std::size_t kMessageBytes = 2048;

void Say(const std::string& message) {
    // Quotes are escaped where they are made; whatever slipped through stays on this line.
    std::fprintf(stderr, "ledgerix-ussd: %s\n", ledgerix::OneLine(message, kMessageBytes).c_str());
    std::fflush(stderr);
}
void Say(const char* message) {
    Say(std::string(message));
}
void Say(const QString& message) {
    Say(message.toStdString());
}

// SIGTERM and SIGINT reach the event loop through a pipe, so that the loop ends between two
// steps: never inside the log's write.
int signalPipe[2] = {-1, -1};

// The newer poller that asked this one to end, for the line that says which one runs.
volatile sig_atomic_t takenOverBy = 0;

void OnSignal(int signal, siginfo_t* info, void*) {
    const int saved = errno;
    if (info != nullptr && info->si_code == SI_QUEUE &&
        info->si_value.sival_int == kTakeOverValue && info->si_pid > 0) {
        takenOverBy = info->si_pid;
    }
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

bool CatchStopSignals() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0) {
        return false;
    }
    // A starter may have left them blocked: then a stop would never come, or would wait
    // pending until now.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    return ::sigprocmask(SIG_UNBLOCK, &stops, nullptr) == 0;
}

// What came of one reading.
enum class Taken { Written, Failed, Stopped };

class Asker {
  public:
    Asker(const Options& options, std::optional<QRegularExpression> pattern, std::string hive,
          const Services& services)
        : options_(options),
          hive_(std::move(hive)),
          services_(services),
          pattern_(std::move(pattern)) {}

    // Starts a request unless one is still under way. Whatever can be checked is checked
    // first, since a request may cost money: the log. The outcome is handled by Take.
    void Ask() {
        if (busy_ || stopping_) return;
        log_ = options_.log.empty() ? GetLogPath(*services_.codePage, store::AtHive(hive_))
                                    : options_.log;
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
        RequestSettings settings;
        settings.modem = QString::fromStdString(options_.modem);
        settings.code = QString::fromStdString(options_.code);
        settings.providers = QString::fromStdString(
            options_.providers.empty() ? std::string(kDefaultProviders) : options_.providers);
        settings.timeoutMs = static_cast<int>(options_.timeoutMs);
        settings.since = since_;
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

    // Ends what is under way; whether it was the wait for the log's lock.
    bool Stop() {
        if (busy_ && request_) request_->Abandon();
        busy_ = false;
        stopping_ = true;
        return stoppedAtLock_;
    }

    void AfterEach(std::function<void(bool)> after) { after_ = std::move(after); }
    // The next request's timeout counts from `since` rather than from its start.
    void CountFrom(QElapsedTimer since) { since_ = since; }

  private:
    // Turns a reply into the log's line and appends it.
    Taken Take(const Outcome& outcome) {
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
        const AmountReading reading =
            pattern_ ? AmountReading{FindAmount(*text, *pattern_), {}} : ReadAmount(*text);
        const std::optional<std::string>& amount = reading.amount;
        if (!amount && !reading.problem.isEmpty()) {
            Say(QStringLiteral("no certain amount in the reply to ") + code + QStringLiteral(" (") +
                reading.problem + QStringLiteral("); nothing is written: ") + OneLine(*text));
            return Taken::Failed;
        }
        if (!amount) {
            Say(QStringLiteral("no amount in the reply to ") + code + QStringLiteral(": ") +
                OneLine(*text));
            return Taken::Failed;
        }
        if (!ReaderTakes(*amount)) {
            // Too long to be read, or beyond what any account holds.
            const QString why =
                amount->size() > kMaxAmountText
                    ? QStringLiteral("%1 characters, at most %2")
                          .arg(amount->size())
                          .arg(kMaxAmountText)
                    : QStringLiteral("beyond 10^12 either way, which no balance is");
            Say(QStringLiteral("the amount in the reply to ") + code +
                QStringLiteral(" is one that Ledgerix would not read (") + why +
                QStringLiteral("); nothing is written: ") + OneLine(*text));
            return Taken::Failed;
        }
        const CalendarTime now = services_.clock->LocalTime();
        std::string date;
        if (options_.payday != 0) {
            date = PaydayDate(now, options_.payday);
        } else if (const auto found = FindDate(*text)) {
            date = *found;
        }
        // The lock is waited for no longer than the reply was, and a stop signal ends the wait.
        std::string why;
        switch (AppendLine(log_, LogLine(now, *amount, date),
                           LockWait{options_.timeoutMs, signalPipe[0]}, why)) {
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

    const Options& options_;
    const std::string hive_;
    const Services& services_;
    std::optional<QRegularExpression> pattern_;
    std::unique_ptr<ModemRequest> request_;
    std::function<void(bool)> after_;
    std::string log_;  // checked before the request
    QElapsedTimer since_;
    bool busy_ = false;
    bool stopping_ = false;
    bool stoppedAtLock_ = false;
};

// --check: what the reply says, for the settings window; nothing is written anywhere.
UssdCheck CheckReply(const QString& reply, const std::optional<QRegularExpression>& pattern) {
    UssdCheck check;
    QString problem;
    const std::optional<QString> text = DecodeReply(reply, problem);
    if (!text) {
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

// --lookup: the operator's balance request from the provider database.
int Lookup(const Options& options) {
    const QString providers = QString::fromStdString(
        options.providers.empty() ? std::string(kDefaultProviders) : options.providers);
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

int Run(int argc, char** argv) {
    // Asked once, the timeout counts from here: the user waits for the whole run.
    QElapsedTimer started;
    started.start();
    // First of all, so that a stop signal in the first moments (starting Qt takes a while)
    // ends the program as one later does, not as the default action would.
    if (!CatchStopSignals()) {
        Say("cannot catch the stop signals");
        return 1;
    }
    QCoreApplication app(argc, argv);
    const LinuxPlatform platform;
    const Services services = platform.services();
    // The hive, found once: the settings, the autostart and the poller's lock are its.
    const std::string hive = registry::HivePath();
    RegisterDBusTypes();

    std::string error;
    const std::optional<Options> parsed =
        ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!parsed) {
        Say(error + " (see --help)");
        return 1;
    }
    const Options& options = *parsed;
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    std::optional<QRegularExpression> pattern;
    if (!options.pattern.empty()) {
        pattern = AmountPattern(QString::fromStdString(options.pattern));
        if (!pattern->isValid()) {
            Say("--pattern is not a valid regular expression: " +
                pattern->errorString().toStdString());
            return 1;
        }
        if (pattern->captureCount() < 1) {
            Say("--pattern needs a group, in parentheses, around the amount");
            return 1;
        }
    }

    if (options.lookup) return Lookup(options);
    if (options.removeAutostart) return RemoveAutostart(std::cout, std::cerr, hive, services);
    if (options.check && options.reply) {
        return PrintCheck(CheckReply(QString::fromStdString(*options.reply), pattern));
    }
    if (options.check) {
        RequestSettings settings;
        settings.modem = QString::fromStdString(options.modem);
        settings.code = QString::fromStdString(options.code);
        settings.providers = QString::fromStdString(
            options.providers.empty() ? std::string(kDefaultProviders) : options.providers);
        settings.timeoutMs = static_cast<int>(options.timeoutMs);
        settings.since = started;
        int status = 1;
        ModemRequest request(QDBusConnection::systemBus(), settings, [&](const Outcome& outcome) {
            UssdCheck check;
            if (outcome.ok) {
                check = CheckReply(outcome.reply, pattern);
            } else {
                check.failure = outcome.failure;
                check.detail = outcome.detail;
            }
            if (!outcome.code.isEmpty()) check.code = outcome.code.toStdString();
            status = PrintCheck(check);
            app.exit(status);
        });
        QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
            request.Abandon();
            app.exit(1);
        });
        QTimer::singleShot(0, &app, [&] { request.Start(); });
        return app.exec();
    }

    if (options.installAutostart) {
        const std::string self = services.files->ExecutablePath();
        if (self.empty()) {
            Say("cannot tell where this program is; autostart is not set up");
            return 1;
        }
        return InstallAutostart(AutostartCommand(self, options, QDir::currentPath().toStdString()),
                                std::cout, std::cerr, hive, services);
    }

    Asker asker(options, std::move(pattern), hive, services);
    QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
        const bool atLock = asker.Stop();
        // Asked at an interval, being stopped is the normal end; asked once, the line the
        // user waited for has not come.
        if (options.everyMs == 0) {
            Say(atLock ? "stopped while waiting for the log's lock; nothing is written"
                       : "stopped before the reply came; nothing is written");
        } else if (const pid_t newer = takenOverBy; newer != 0) {
            Say("another ledgerix-ussd --every (process " + std::to_string(newer) +
                ") takes over for this hive; this one ends");
        }
        app.exit(options.everyMs > 0 ? 0 : 1);
    });

    // At an interval the Poller decides when to ask (soon again after a failure); once, the
    // outcome ends the program.
    std::unique_ptr<Poller> poller;
    if (options.everyMs > 0) {
        // One poller a hive: a new one (the settings saved again) replaces the old; of
        // several started at once, the last to take the lock runs.
        std::string why;
        if (!BecomeThePoller(hive, services, why)) {
            Say(why);
            return 1;
        }
        poller = std::make_unique<Poller>(QDBusConnection::systemBus(), *services.clock,
                                          options.everyMs, [&] { asker.Ask(); });
        asker.AfterEach([&](bool written) { poller->Ended(written); });
        QTimer::singleShot(0, &app, [&] { poller->Start(); });
    } else {
        asker.AfterEach([&](bool ok) { app.exit(ok ? 0 : 1); });
        asker.CountFrom(started);
        QTimer::singleShot(0, &app, [&] { asker.Ask(); });
    }
    return app.exec();
}

}  // namespace
}  // namespace ledgerix::ussd

int main(int argc, char** argv) {
    return ledgerix::ussd::Run(argc, argv);
}
