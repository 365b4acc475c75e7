#include "ui/application.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <utility>

#include "ui/main_icon.h"
#include "ui/qt_translation.h"
#include "ui/toolkit_environment.h"

namespace ledgerix {
namespace {

// How long "dispatch once" waits at most for a freshly shown window to be painted.
constexpr int kFirstPaintWaitMs = 1000;

struct ApplicationState {
    bool terminated = false;
    QPointer<QWidget> mainWindow;
    QEventLoop* loop = nullptr;  // the waiting loop of Run, while it runs
    std::function<void(int)> endProcessHook;
};

ApplicationState& State() {
    static ApplicationState state;
    return state;
}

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

void Application::Initialize(int& argc, char** argv) {
    if (QApplication::instance() == nullptr) {
        PrepareToolkitEnvironment();
        // Qt sees only the program name: the command line belongs to the program, and Qt
        // must neither take options out of it nor act on them.
        static char fallbackName[] = "ledgerix";
        static char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
        static int qtArgc = 1;
        new QApplication(qtArgc, qtArgv);  // lives as long as the process
        InstallQtTranslation();
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setApplicationName(QStringLiteral("ledgerix"));
        QGuiApplication::setDesktopFileName(QStringLiteral("ledgerix"));
        QApplication::setWindowIcon(MainIcon());
    }
    State().terminated = false;
}

void Application::Adopt(QWidget* window) {
    ApplicationState& state = State();
    if (state.mainWindow.isNull()) state.mainWindow = window;
}

void Application::Run() {
    ApplicationState& state = State();
    QWidget* window = state.mainWindow.data();
    if (state.terminated) {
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
    state.loop = &loop;
    loop.exec();
    state.loop = nullptr;
}

void Application::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Application::Repaint(QWidget* window) {
    if (window != nullptr) window->repaint();
}

void Application::Close(QWidget* window) {
    ApplicationState& state = State();
    if (window == nullptr) return;
    if (window != state.mainWindow.data()) {
        window->hide();
        return;
    }
    if (state.terminated) return;
    state.terminated = true;
    if (state.loop != nullptr) state.loop->quit();
}

void Application::Destroy(QWidget* window) {
    if (window == nullptr) return;
    ApplicationState& state = State();
    if (window == state.mainWindow.data()) state.mainWindow = nullptr;
    delete window;
}

bool Application::Terminated() {
    return State().terminated;
}

QWidget* Application::MainWindow() {
    return State().mainWindow.data();
}

void EndProcess(int status) {
    std::function<void(int)> hook = State().endProcessHook;
    if (hook) hook(status);
    std::exit(status);
}

void SetEndProcessHook(std::function<void(int)> hook) {
    State().endProcessHook = std::move(hook);
}

}  // namespace ledgerix
