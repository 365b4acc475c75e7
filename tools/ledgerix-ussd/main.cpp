// ledgerix-ussd: asks the modem for the balance through ModemManager and appends the line
// that Ledgerix reads to the dialer log, once or at an interval.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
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
#include "core/setup_form_ops.h"
#include "log_append.h"
#include "modem_request.h"
#include "options.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/services.h"
#include "reply_text.h"

namespace ledgerix::ussd {
namespace {

void Say(const std::string& message) {
    std::fprintf(stderr, "ledgerix-ussd: %s\n", message.c_str());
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

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

bool CatchStopSignals() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 &&
           ::sigaction(SIGINT, &action, nullptr) == 0;
}

class Asker {
  public:
    Asker(const Options& options, std::optional<QRegularExpression> pattern)
        : options_(options), pattern_(std::move(pattern)) {}

    // Starts a request unless one is still under way. The outcome is handled by Take.
    void Ask() {
        if (busy_) return;
        busy_ = true;
        RequestSettings settings;
        settings.modem = QString::fromStdString(options_.modem);
        settings.code = QString::fromStdString(options_.code);
        settings.providers = QString::fromStdString(
            options_.providers.empty() ? std::string(kDefaultProviders) : options_.providers);
        settings.timeoutMs = static_cast<int>(options_.timeoutMs);
        // The previous request has called back already; nothing of it runs now.
        request_ = std::make_unique<ModemRequest>(QDBusConnection::systemBus(), settings,
                                                  [this](const Outcome& outcome) {
                                                      busy_ = false;
                                                      const bool written = Take(outcome);
                                                      if (after_) after_(written);
                                                  });
        request_->Start();
    }

    void Stop() {
        if (busy_ && request_) request_->Abandon();
        busy_ = false;
    }

    void AfterEach(std::function<void(bool)> after) { after_ = std::move(after); }

  private:
    // Turns a reply into the log's line and appends it; whether a line was written.
    bool Take(const Outcome& outcome) {
        if (!outcome.ok) {
            Say(outcome.error);
            return false;
        }
        const QString text = DecodeReply(outcome.reply);
        const std::optional<std::string> amount =
            pattern_ ? FindAmount(text, *pattern_) : FindAmount(text);
        if (!amount) {
            Say(QStringLiteral("no amount in the reply to ") + outcome.code + QStringLiteral(": ") +
                OneLine(text));
            return false;
        }
        const CalendarTime now = TheClock().LocalTime();
        std::string date;
        if (options_.payday != 0) {
            date = PaydayDate(now, options_.payday);
        } else if (const auto found = FindDate(text)) {
            date = *found;
        }
        const std::string log = options_.log.empty() ? TSetupFormOps::GetLogPath() : options_.log;
        if (log.empty()) {
            Say("no log to write to: pass --log, or choose the log in Ledgerix's settings");
            return false;
        }
        if (const auto problem = AppendLine(log, LogLine(now, *amount, date))) {
            Say("cannot write the log " + log + ": " + *problem);
            return false;
        }
        return true;
    }

    const Options& options_;
    std::optional<QRegularExpression> pattern_;
    std::unique_ptr<ModemRequest> request_;
    std::function<void(bool)> after_;
    bool busy_ = false;
};

int Run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    InstallLinuxServices();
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

    if (options.installAutostart) {
        const std::string self = TheFiles().ExecutablePath();
        if (self.empty()) {
            Say("cannot tell where this program is; autostart is not set up");
            return 1;
        }
        return InstallAutostart(AutostartCommand(self, options, QDir::currentPath().toStdString()),
                                std::cout, std::cerr);
    }

    if (!CatchStopSignals()) {
        Say("cannot catch the stop signals");
        return 1;
    }
    Asker asker(options, std::move(pattern));
    QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
        asker.Stop();
        // Asked at an interval, being stopped is the normal end; asked once, the line the
        // user waited for has not come.
        if (options.everyMs == 0) Say("stopped before the reply came; nothing is written");
        app.exit(options.everyMs > 0 ? 0 : 1);
    });

    QTimer every;
    if (options.everyMs > 0) {
        // A failed request is simply tried again at the next tick.
        asker.AfterEach([](bool) {});
        every.setInterval(static_cast<int>(options.everyMs));
        every.setTimerType(Qt::CoarseTimer);
        QObject::connect(&every, &QTimer::timeout, &app, [&] { asker.Ask(); });
        every.start();
    } else {
        asker.AfterEach([&](bool ok) { app.exit(ok ? 0 : 1); });
    }
    QTimer::singleShot(0, &app, [&] { asker.Ask(); });
    return app.exec();
}

}  // namespace
}  // namespace ledgerix::ussd

int main(int argc, char** argv) {
    return ledgerix::ussd::Run(argc, argv);
}
