/*
 * Runs the service's tray icon and decides when it can exist. ServiceTray turns menu choices into
 * detached processes or the quit callback. ServiceTrayKeeper makes the icon at once, or subscribes
 * to two bus signals that both lead to LookAgain; Make then ends the wait and hands the icon to
 * the ready callback. Showing the icon is left to whoever receives it.
 */
#include "ui/service_tray.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <utility>

#include "core/one_line.h"
#include "core/tray_text.h"
#include "platform/file_system.h"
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
    connect(history_, &QAction::triggered, this,
            [this] { StartProgram({QStringLiteral("/history")}); });
    connect(settings_, &QAction::triggered, this, [this] { StartProgram({}); });
    connect(quit_, &QAction::triggered, this, [this] {
        // Calling an empty std::function would throw, so without a callback the entry does
        // nothing.
        if (quitService_) quitService_();
    });
    // The icon does not own the menu; menu_ is declared before icon_, so it is destroyed after it.
    icon_.setContextMenu(&menu_);
}

ServiceTray::~ServiceTray() {
    icon_.hide();
}

void ServiceTray::Show() {
    icon_.show();
}

void ServiceTray::Follow(const ServiceState& state, DateTime now) {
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

ServiceTrayKeeper::ServiceTrayKeeper(const Services& services, std::function<void()> quit,
                                     std::function<void(ServiceTray&)> ready)
    : services_(services), quit_(std::move(quit)), ready_(std::move(ready)) {
    // Qt decides once per process whether the tray over D-Bus is there, at the first icon or
    // question: so it is asked only once one of the two trays is known to be there.
    if (StatusNotifierHostPresent() || X11SystemTrayPresent()) {
        // This runs the ready callback inside the constructor, before the caller holds the keeper,
        // so the callback must use the reference it is given.
        Make();
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus no signal can come, and the keeper stays without an icon for good.
    if (!bus.isConnected()) return;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    auto* coming =
        new QDBusServiceWatcher(watcher, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(coming, &QDBusServiceWatcher::serviceRegistered, this, &ServiceTrayKeeper::LookAgain);
    // A watcher may come before its host does.
    bus.connect(QString(), QStringLiteral("/StatusNotifierWatcher"), watcher,
                QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(LookAgain()));
    // Non-null means that both subscriptions stand; Make and the destructor rely on it to know
    // whether there is anything to undo.
    waiting_ = coming;
}

ServiceTrayKeeper::~ServiceTrayKeeper() {
    if (waiting_ == nullptr) return;
    QDBusConnection::sessionBus().disconnect(QString(), QStringLiteral("/StatusNotifierWatcher"),
                                             QStringLiteral("org.kde.StatusNotifierWatcher"),
                                             QStringLiteral("StatusNotifierHostRegistered"), this,
                                             SLOT(LookAgain()));
}

void ServiceTrayKeeper::LookAgain() {
    // Both signals may come for one panel: the null check keeps the second from making another
    // icon, and a watcher still without a host leaves the wait going.
    if (tray_ == nullptr && StatusNotifierHostPresent()) Make();
}

void ServiceTrayKeeper::Make() {
    // The callback is copied, not moved, so that a later attempt still has it.
    tray_ = ServiceTray::WhereTheDesktopHasOne(services_, quit_);
    // With no icon made, the subscriptions stay and the next signal tries again.
    if (tray_ == nullptr) return;
    if (waiting_ != nullptr) {
        QDBusConnection::sessionBus().disconnect(
            QString(), QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(LookAgain()));
        // Make may be running inside this watcher's own signal, so deletion waits for the event
        // loop.
        waiting_->deleteLater();
        waiting_ = nullptr;
    }
    // Last, so that the callback finds Tray() set and the wait over. The keeper still owns the
    // icon.
    if (ready_) ready_(*tray_);
}

}  // namespace ledgerix
