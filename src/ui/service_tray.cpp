#include "ui/service_tray.h"

#include <QAction>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <utility>

#include "core/one_line.h"
#include "core/tray_text.h"
#include "platform/file_system.h"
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
    std::string command = program.empty() ? std::string("ledgerix") : program;
    for (const QString& argument : arguments) command += ' ' + argument.toStdString();
    std::fprintf(stderr, "ledgerix: cannot start %s\n", OneLine(command).c_str());
}

}  // namespace ledgerix
