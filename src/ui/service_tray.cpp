#include "ui/service_tray.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <utility>

#include "core/mode_selection.h"
#include "core/one_line.h"
#include "core/tray_text.h"
#include "platform/file_system.h"
#include "platform/qt/bus_question.h"
#include "platform/qt/tray_presence.h"
#include "platform/services.h"
#include "ui/main_icon.h"

namespace ledgerix {

std::unique_ptr<ServiceTray> ServiceTray::WhereTheDesktopHasOne(const Services& services,
                                                                std::function<void()> quit) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
    return std::make_unique<ServiceTray>(services, std::move(quit));
}

ServiceTray::ServiceTray(const Services& services, std::function<void()> quit)
    : services_(services), quitService_(std::move(quit)), icon_(MainIcon()) {
    history_ = menu_.addAction(QStringLiteral("История"));
    settings_ = menu_.addAction(QStringLiteral("Настройки"));
    menu_.addSeparator();
    quit_ = menu_.addAction(QStringLiteral("Выход"));
    connect(history_, &QAction::triggered, this, [this] {
        StartProgram({QString::fromUtf8(kHistorySwitch.data(),
                                        static_cast<qsizetype>(kHistorySwitch.size()))});
    });
    connect(settings_, &QAction::triggered, this, [this] { StartProgram({}); });
    connect(quit_, &QAction::triggered, this, [this] {
        if (quitService_) quitService_();
    });
    icon_.setContextMenu(&menu_);
}

ServiceTray::~ServiceTray() {
    icon_.hide();
}

void ServiceTray::Show() {
    icon_.show();
}

void ServiceTray::Follow(const ServiceState& state, DaysSince1899 now) {
    std::string text = TrayText(state, now);
    if (text == text_) return;
    text_ = std::move(text);
    icon_.setToolTip(QString::fromStdString(text_));
}

// Detached: the window started is no child of the service, lives on when the service ends,
// and the service never waits for it.
void ServiceTray::StartProgram(const QStringList& arguments) const {
    const std::string program = services_.files->ExecutablePath();
    if (!program.empty() && QProcess::startDetached(QString::fromStdString(program), arguments)) {
        return;
    }
    // Reached when the path is unknown or the start failed. For "История" without a path the
    // command named is "ledgerix /history".
    std::string command = program.empty() ? std::string("ledgerix") : program;
    for (const QString& argument : arguments) command += ' ' + argument.toStdString();
    std::fprintf(stderr, "ledgerix: cannot start %s\n", OneLine(command).c_str());
}

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
// A panel's watcher answers at once; one that takes longer is taken for hung until it next
// speaks.
constexpr int kWatcherWaitMs = 5000;

}  // namespace

ServiceTrayKeeper::ServiceTrayKeeper(const Services& services, std::function<void()> quit,
                                     std::function<void(ServiceTray&)> ready)
    : services_(services), quit_(std::move(quit)), ready_(std::move(ready)) {
    // Known once: the X11 tray is asked of the X server, which does not hang.
    x11Tray_ = X11SystemTrayPresent();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // No bus: Qt finds no tray over it at once, without waiting.
        if (x11Tray_) Make(QString());
        return;
    }
    // Qt decides once per process whether the tray over D-Bus is there, at the first icon or
    // question, and asks the watcher with blocking calls of its own: so Qt is asked only once
    // the watcher has answered this program's question, which never waits.
    question_ = new BusQuestion(
        bus, StatusNotifierHostQuestion(), kWatcherWaitMs,
        [this](const QDBusMessage& reply) { Answered(reply); }, this);
    auto* coming =
        new QDBusServiceWatcher(kWatcher, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(coming, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                if (tray_ == nullptr && !owner.isEmpty()) question_->Ask();
            });
    // A watcher may come before its host does. Only the watcher's own word counts.
    bus.connect(kWatcher, kWatcherPath, kWatcher, QStringLiteral("StatusNotifierHostRegistered"),
                this, SLOT(HostRegistered(QDBusMessage)));
    waiting_ = coming;
    question_->Ask();
}

ServiceTrayKeeper::~ServiceTrayKeeper() {
    StopWaiting();
}

void ServiceTrayKeeper::StopWaiting() {
    if (waiting_ == nullptr) return;
    QDBusConnection::sessionBus().disconnect(kWatcher, kWatcherPath, kWatcher,
                                             QStringLiteral("StatusNotifierHostRegistered"), this,
                                             SLOT(HostRegistered(QDBusMessage)));
    waiting_->deleteLater();
    waiting_ = nullptr;
}

// However many times a host is said to come, one question is on its way at a time; a
// watcher Qt has already been asked about is not asked again.
void ServiceTrayKeeper::HostRegistered(const QDBusMessage& signal) {
    if (tray_ != nullptr || (qtAsked_ && *qtAsked_ == signal.service())) return;
    question_->Ask();
}

void ServiceTrayKeeper::Answered(const QDBusMessage& reply) {
    if (tray_ != nullptr) return;
    switch (ReadStatusNotifierHostAnswer(reply)) {
        case TrayWatcherAnswer::Host:
            Make(reply.service());
            break;
        case TrayWatcherAnswer::NoHost:
            if (x11Tray_) Make(reply.service());
            break;
        case TrayWatcherAnswer::NoWatcher:
            if (x11Tray_) Make(QString());
            break;
        case TrayWatcherAnswer::NoAnswer:
            // A watcher that hangs would hang Qt's own questions too: it waits for the
            // watcher's next word.
            break;
    }
}

void ServiceTrayKeeper::Make(const QString& watcher) {
    // Once for each watcher that comes (by its unique name; none: the X11 tray alone).
    if (qtAsked_ && *qtAsked_ == watcher) return;
    qtAsked_ = watcher;
    tray_ = ServiceTray::WhereTheDesktopHasOne(services_, quit_);
    if (tray_ == nullptr) return;
    StopWaiting();
    if (ready_) ready_(*tray_);
}

}  // namespace ledgerix
