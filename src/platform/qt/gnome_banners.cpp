/*
 * Follows one GSettings key by running the `gsettings` tool as child processes and reading what
 * they print. A lasting `monitor` brings the changes and a single `get` the value at the start.
 * Both feed Take, which keeps the flag and calls back only when it turns over. All of it runs
 * through Qt's event loop, so Hidden() is false until the first answer is in.
 */
#include "platform/qt/gnome_banners.h"

#include <sys/prctl.h>

#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <utility>

namespace ledgerix {

namespace {

const QString kSchema = QStringLiteral("org.gnome.desktop.notifications");
const QString kKey = QStringLiteral("show-banners");

}  // namespace

GnomeBanners::GnomeBanners(std::function<void()> changed) : changed_(std::move(changed)) {
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()) return;
    // The monitor first, so that no change between the two is missed.
    monitor_ = Start({QStringLiteral("monitor"), kSchema, kKey});
    connect(monitor_, &QProcess::readyReadStandardOutput, this, [this] {
        // "show-banners: false"
        while (monitor_->canReadLine()) {
            // canReadLine leaves half a line in the buffer until the rest arrives. In
            // "show-banners: false" the colon is at 12, and what follows it is trimmed to "false".
            const QByteArray line = monitor_->readLine().trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon >= 0) Take(line.mid(colon + 1).trimmed());
        }
    });
    QProcess* get = Start({QStringLiteral("get"), kSchema, kKey});
    connect(get, &QProcess::finished, this, [this, get](int code, QProcess::ExitStatus status) {
        get->deleteLater();
        if (status == QProcess::NormalExit && code == 0) {
            // `get` prints the bare value, with no key or colon before it.
            Take(get->readAllStandardOutput().trimmed());
        } else if (monitor_ != nullptr) {
            // No such schema here: nothing to follow.
            monitor_->kill();
        }
    });
}

GnomeBanners::~GnomeBanners() {
    if (monitor_ != nullptr) {
        monitor_->kill();
        // Gives the killed child up to a second to end before the QProcess is deleted with its
        // parent.
        monitor_->waitForFinished(1000);
    }
}

QProcess* GnomeBanners::Start(const QStringList& arguments) {
    auto* process = new QProcess(this);
    process->setProgram(QStringLiteral("gsettings"));
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The service ends without unwinding (exit): the monitor must not outlive it.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->start(QIODevice::ReadOnly);
    return process;
}

void GnomeBanners::Take(const QByteArray& value) {
    // Only the exact word "false" hides the banners; other output counts as shown.
    const bool hidden = value == "false";
    // The new value is stored before the callback runs, so a listener that asks Hidden() from
    // there gets it.
    if (std::exchange(hidden_, hidden) != hidden && changed_) changed_();
}

}  // namespace ledgerix
