#include "ui/application.h"

#include <QApplication>
#include <QEvent>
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

// How long "dispatch once" waits at most for a freshly shown window to be painted.
constexpr int kFirstPaintWaitMs = 1000;

// What Qt's application object is made with: only the program name. It lives as long as
// that object, which lives as long as the process.
struct QtArguments {
    explicit QtArguments(const char* name) : name(name) {}
    std::string name;
    char* argv[2] = {name.data(), nullptr};
    int argc = 1;
};

// Notes the first paint of a window after it was shown.
class FirstPaintWatch : public QObject {
  public:
    explicit FirstPaintWatch(QWidget* window) : window_(window) {
        window_->installEventFilter(this);
    }
    ~FirstPaintWatch() override {
        if (window_) window_->removeEventFilter(this);
    }
    FirstPaintWatch(const FirstPaintWatch&) = delete;
    FirstPaintWatch& operator=(const FirstPaintWatch&) = delete;

    bool painted() const { return painted_; }

    // Dispatches until the window has been painted (or is gone, or the wait ran out).
    void Wait(int maxMs) {
        if (painted_ || !window_ || !window_->isVisible()) return;
        QEventLoop loop;
        loop_ = &loop;
        QTimer::singleShot(maxMs, &loop, &QEventLoop::quit);
        loop.exec();
        loop_ = nullptr;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            // The loop ends after this event: the whole window, children included, is
            // painted and flushed in the same pass.
            if (loop_) loop_->quit();
        }
        return false;
    }

  private:
    QPointer<QWidget> window_;
    QEventLoop* loop_ = nullptr;
    bool painted_ = false;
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

void Application::Adopt(QWidget* window) {
    if (mainWindow_.isNull()) mainWindow_ = window;
}

void Application::Run() {
    QWidget* window = mainWindow_.data();
    if (terminated_) {
        // Show, let everything pending be dispatched once, and return without waiting. On
        // a real display the window is mapped, exposed and painted in replies that come
        // back later; wait (boundedly) for that first paint so that the caller, who goes on
        // to sleep, leaves a drawn window on the screen and not an empty rectangle.
        if (window != nullptr && !window->isVisible()) {
            FirstPaintWatch watch(window);
            ShowAtFront(window);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            watch.Wait(kFirstPaintWaitMs);
        } else if (window != nullptr && PlatformStacksWindows()) {
            window->raise();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    if (window != nullptr) ShowAtFront(window);
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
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

void Application::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Application::Repaint(QWidget* window) {
    if (window != nullptr) window->repaint();
}

void Application::Close(QWidget* window) {
    if (window == nullptr) return;
    if (window != mainWindow_.data()) {
        window->hide();
        return;
    }
    if (terminated_) return;
    terminated_ = true;
    if (loop_ != nullptr) loop_->quit();
}

void Application::Destroy(QWidget* window) {
    if (window == nullptr) return;
    if (window == mainWindow_.data()) mainWindow_ = nullptr;
    delete window;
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
