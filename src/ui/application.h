#pragma once

#include <QDBusConnection>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <type_traits>

#include "platform/services.h"

namespace ledgerix {

// The toolkit operations the program relies on, over Qt Widgets. The program shell owns one
// Application for the process and hands it to the windows it makes. This is the only place
// that knows their rules:
// - construction: prepares Qt (once per process: Qt's application object lives as long as
//   the process); a new Application is not terminated and has no main window, and keeps the
//   device services its windows and the notification cycle use (the caller's, by reference);
// - CreateForm: always a new window, made with this Application when its constructor takes
//   one; the caller's reference is set before the window's FormCreate runs; the first window
//   created while there is no main window becomes it;
// - Run: shows the main window, then dispatches and waits until terminated; when already
//   terminated, dispatches what is pending once and returns at once;
// - ProcessMessages: dispatches what is pending, never waits;
// - Repaint: paints a window at once;
// - Close: closing the main window terminates the application; the window stays until
//   destroyed;
// - Destroy: frees a window and its controls; a destroyed main window leaves none;
// - Quit: Exec's loop ends (no window is asked to close first);
// - EndProcess: ends the process with exit status `status`; control never comes back. Tests
//   install a hook that leaves by throwing instead.
class Application {
  public:
    Application(int& argc, char** argv, const Services& services);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Form must be a QWidget with a public FormCreate().
    template <class Form>
    Form* CreateForm(Form*& reference) {
        Form* form = nullptr;
        if constexpr (std::is_constructible_v<Form, Application&>) {
            form = new Form(*this);
        } else {
            form = new Form();
        }
        reference = form;
        Adopt(form);
        form->FormCreate();
        return form;
    }

    void Run();
    // Shows a window at the front and returns: the loop that runs paints it.
    void Show(QWidget* window);
    void ProcessMessages();
    // Dispatches and waits for ever: the service's loop after the splash.
    void Exec();
    // Ends the loop of Exec, and any loop running inside it: Exec returns.
    void Quit();
    void Repaint(QWidget* window);
    void Close(QWidget* window);
    void Destroy(QWidget* window);

    bool Terminated() const { return terminated_; }
    QWidget* MainWindow() const { return mainWindow_.data(); }
    const Services& services() const { return services_; }
    // The session bus the windows and the cycle speak to the desktop on: the program shell
    // gives the user's; until then none is connected, so nothing is asked on any bus.
    QDBusConnection DesktopBus() const;
    void SetDesktopBus(const QDBusConnection& bus) { desktopBus_ = bus; }

    [[noreturn]] void EndProcess(int status);
    void SetEndProcessHook(std::function<void(int)> hook);  // empty: the real exit

  private:
    void Adopt(QWidget* window);  // becomes the main window when there is none

    const Services& services_;
    bool terminated_ = false;
    QPointer<QWidget> mainWindow_;
    QEventLoop* loop_ = nullptr;  // the waiting loop of Run, while it runs
    std::function<void(int)> endProcessHook_;
    std::optional<QDBusConnection> desktopBus_;
};

}  // namespace ledgerix
