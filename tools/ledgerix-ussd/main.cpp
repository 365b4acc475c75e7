// ledgerix-ussd: asks the modem for the balance through ModemManager and appends the line
// that Ledgerix reads to the dialer log, once or at an interval.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "asker.h"
#include "autostart_install.h"
#include "check_output.h"
#include "common/version_line.h"
#include "modem_request.h"
#include "options.h"
#include "platform/file_system.h"
#include "platform/services.h"
#include "poller.h"
#include "poller_lock.h"
#include "registry/hive.h"
#include "reply_text.h"
#include "say.h"
#include "stop_signals.h"

namespace ledgerix::ussd {
namespace {

// --pattern as a regular expression, none when not given; false, said, when it is unusable.
bool TakePattern(const Options& options, std::optional<QRegularExpression>& pattern) {
    if (options.pattern.empty()) return true;
    pattern = AmountPattern(QString::fromStdString(options.pattern));
    if (!pattern->isValid()) {
        Say("--pattern is not a valid regular expression: " + pattern->errorString().toStdString());
        return false;
    }
    if (pattern->captureCount() < 1) {
        Say("--pattern needs a group, in parentheses, around the amount");
        return false;
    }
    return true;
}

// --check without --reply: one request, and its result printed.
int CheckWithModem(QCoreApplication& app, const Options& options,
                   const std::optional<QRegularExpression>& pattern, QElapsedTimer started) {
    ModemRequest request(QDBusConnection::systemBus(), RequestSettingsFor(options, started),
                         [&](const Outcome& outcome) {
                             UssdCheck check;
                             if (outcome.ok) {
                                 check = CheckReply(outcome.reply, pattern);
                             } else {
                                 check.failure = outcome.failure;
                                 check.detail = outcome.detail;
                             }
                             if (!outcome.code.isEmpty()) check.code = outcome.code.toStdString();
                             app.exit(PrintCheck(check));
                         });
    QSocketNotifier stop(StopSignalFd(), QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
        request.Abandon();
        app.exit(1);
    });
    QTimer::singleShot(0, &app, [&] { request.Start(); });
    return app.exec();
}

// --install-autostart: the shortcut that starts this program with these options.
int InstallAutostartHere(const Options& options, const std::string& hive,
                         const Services& services) {
    const std::string self = services.files->ExecutablePath();
    if (self.empty()) {
        Say("cannot tell where this program is; autostart is not set up");
        return 1;
    }
    return InstallAutostart(AutostartCommand(self, options, QDir::currentPath().toStdString()),
                            std::cout, std::cerr, hive, services);
}

// Asked at an interval, being stopped is the normal end; asked once, the line the user
// waited for has not come.
void SayStopped(const Options& options, bool atLock) {
    if (options.everyMs == 0) {
        Say(atLock ? "stopped while waiting for the log's lock; nothing is written"
                   : "stopped before the reply came; nothing is written");
    } else if (const pid_t newer = TakenOverBy(); newer != 0) {
        Say("another ledgerix-ussd --every (process " + std::to_string(newer) +
            ") takes over for this hive; this one ends");
    }
}

// Readings into the log until a stop signal. At an interval the Poller decides when to ask
// (soon again after a failure); once, the outcome ends the program.
int AskIntoLog(QCoreApplication& app, const Options& options,
               std::optional<QRegularExpression> pattern, const std::string& hive,
               const Services& services, Sleeper& sleeper, QElapsedTimer started) {
    Asker asker(options, std::move(pattern), hive, services, StopSignalFd());
    QSocketNotifier stop(StopSignalFd(), QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
        SayStopped(options, asker.Stop());
        app.exit(options.everyMs > 0 ? 0 : 1);
    });
    std::unique_ptr<Poller> poller;
    if (options.everyMs > 0) {
        // One poller a hive: a new one (the settings saved again) replaces the old; of
        // several started at once, the last to take the lock runs.
        std::string why;
        if (!BecomeThePoller(hive, sleeper, why)) {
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

// What the options ask for; the exit status.
int RunMode(QCoreApplication& app, const Options& options,
            std::optional<QRegularExpression> pattern, const std::string& hive,
            const Services& services, Sleeper& sleeper, QElapsedTimer started) {
    if (options.lookup) return Lookup(options);
    if (options.removeAutostart)
        return RemoveAutostart(std::cout, std::cerr, hive, services, sleeper);
    if (options.check && options.reply) {
        return PrintCheck(CheckReply(QString::fromStdString(*options.reply), pattern));
    }
    if (options.check) return CheckWithModem(app, options, pattern, started);
    if (options.installAutostart) return InstallAutostartHere(options, hive, services);
    return AskIntoLog(app, options, std::move(pattern), hive, services, sleeper, started);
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
    const std::optional<Options> options =
        ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        Say(error + " (see --help)");
        return 1;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options->version) {
        std::fputs(tools::VersionLine("ledgerix-ussd").c_str(), stdout);
        return 0;
    }
    std::optional<QRegularExpression> pattern;
    if (!TakePattern(*options, pattern)) return 1;
    return RunMode(app, *options, std::move(pattern), hive, services, platform.sleeper(), started);
}

}  // namespace
}  // namespace ledgerix::ussd

int main(int argc, char** argv) {
    return ledgerix::ussd::Run(argc, argv);
}
