#pragma once

#include <functional>

class QWidget;

namespace ledgerix {

// The toolkit operations the program relies on, over Qt Widgets. This is the only place that
// knows their rules:
// - Initialize: prepares Qt and clears the terminated state (once per process);
// - CreateForm: always a new window; the caller's reference is set before the window's
//   FormCreate runs; the first window created while there is no main window becomes it;
// - Run: shows the main window, then dispatches and waits until terminated; when already
//   terminated, dispatches what is pending once and returns at once;
// - ProcessMessages: dispatches what is pending, never waits;
// - Repaint: paints a window at once;
// - Close: closing the main window terminates the application; the window stays until
//   destroyed;
// - Destroy: frees a window and its controls; a destroyed main window leaves none.
class Application {
public:
    static void Initialize(int& argc, char** argv);

    // Form must be a QWidget with a public FormCreate().
    template <class Form>
    static Form* CreateForm(Form*& reference) {
        Form* form = new Form();
        reference = form;
        Adopt(form);
        form->FormCreate();
        return form;
    }

    static void Run();
    static void ProcessMessages();
    static void Repaint(QWidget* window);
    static void Close(QWidget* window);
    static void Destroy(QWidget* window);

    static bool Terminated();
    static QWidget* MainWindow();

private:
    static void Adopt(QWidget* window);  // becomes the main window when there is none
};

// Ends the process with exit status `status` after the normal shutdown of process-wide state;
// control never comes back. Tests install a hook that leaves by throwing instead.
[[noreturn]] void EndProcess(int status);
void SetEndProcessHook(std::function<void(int)> hook);  // empty: the real exit

}  // namespace ledgerix
