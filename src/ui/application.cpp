#include "ui/application.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <utility>

#include "ui/desktop_entry.h"
#include "ui/main_icon.h"
#include "ui/qt_translation.h"
#include "ui/toolkit_environment.h"

namespace ledgerix {
namespace {

// What Qt's application object is made with: only the program name. It lives as long as
// that object, which lives as long as the process.
struct QtArguments {
    explicit QtArguments(const char* name) : name(name) {}
    std::string name;
    char* argv[2] = {name.data(), nullptr};
    int argc = 1;
};

// Platforms without a window stack (offscreen, for tests) have nothing to raise.
bool PlatformStacksWindows() {
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

void ShowAtFront(QWidget* window) {
    window->show();
    if (PlatformStacksWindows()) window->raise();
}

}  // namespace

Application::Application(int& argc, char** argv, const Services& services) : services_(services) {
    if (QApplication::instance() == nullptr) {
        PrepareToolkitEnvironment();
        // Qt sees only the program name: the command line belongs to the program, and Qt
        // must neither take options out of it nor act on them.
        auto* arguments = new QtArguments(argc > 0 && argv[0] != nullptr ? argv[0] : "ledgerix");
        new QApplication(arguments->argc, arguments->argv);  // both live as long as the process
        InstallQtTranslation();
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setApplicationName(QStringLiteral("ledgerix"));
        QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntryName));
        QApplication::setWindowIcon(MainIcon());
    }
}

QDBusConnection Application::DesktopBus() const {
    // A name no connection has: every call on it fails at once, without a bus.
    return desktopBus_.value_or(QDBusConnection(QStringLiteral("ledgerix-no-desktop-bus")));
}

void Application::ShowUntilClosed(QWidget& window) {
    awaited_ = &window;
    ShowAtFront(&window);
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
    awaited_ = nullptr;
}

void Application::Show(QWidget* window) {
    if (window != nullptr) ShowAtFront(window);
}

void Application::Exec() {
    QCoreApplication::exec();
}

void Application::Quit() {
    // exit and not quit: Qt's quit asks every window to close first, and a window may refuse.
    QCoreApplication::exit(0);
}

void Application::Close(QWidget* window) {
    if (window == nullptr) return;
    if (window == awaited_.data() && loop_ != nullptr) {
        loop_->quit();
        return;
    }
    window->hide();
}

void Application::EndProcess(int status) {
    std::function<void(int)> hook = endProcessHook_;
    if (hook) hook(status);
    std::exit(status);
}

void Application::SetEndProcessHook(std::function<void(int)> hook) {
    endProcessHook_ = std::move(hook);
}

}  // namespace ledgerix
