#pragma once

#include <QDBusConnection>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/services.h"

class QEventLoop;

namespace ledgerix {

// The toolkit as the program uses it, over Qt Widgets. The program shell owns one Application
// for the process and hands it to the windows it makes:
// - construction: prepares Qt (once per process: Qt's application object lives as long as
//   the process), and keeps the device services the windows and the notification cycle use
//   (the caller's, by reference);
// - ShowUntilClosed: a window at the front, and the event loop until that window is closed;
// - Close: a window is done with: the loop that waits for it ends, any other window is hidden;
// - Exec and Quit: the service's loop, for the rest of the process;
// - EndProcess: ends the process with exit status `status`; control never comes back. Tests
//   install a hook that leaves by throwing instead.
class Application {
  public:
    Application(int& argc, char** argv, const Services& services);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Shows a window at the front and runs the event loop until Close(window).
    void ShowUntilClosed(QWidget& window);
    // Shows a window at the front and returns: the loop that runs paints it.
    void Show(QWidget* window);
    // Dispatches and waits for ever: the service's loop, the splash included.
    void Exec();
    // Ends the loop of Exec, and any loop running inside it: Exec returns.
    void Quit();
    void Close(QWidget* window);

    const Services& services() const { return services_; }
    // The session bus the windows and the cycle speak to the desktop on: the program shell
    // gives the user's; until then none is connected, so nothing is asked on any bus.
    QDBusConnection DesktopBus() const;
    void SetDesktopBus(const QDBusConnection& bus) { desktopBus_ = bus; }

    [[noreturn]] void EndProcess(int status);
    void SetEndProcessHook(std::function<void(int)> hook);  // empty: the real exit

  private:
    const Services& services_;
    QPointer<QWidget> awaited_;   // the window ShowUntilClosed waits for
    QEventLoop* loop_ = nullptr;  // its loop, while it runs
    std::function<void(int)> endProcessHook_;
    std::optional<QDBusConnection> desktopBus_;
};

}  // namespace ledgerix
