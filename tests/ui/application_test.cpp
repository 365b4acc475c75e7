#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "ui/application.h"
#include "ui_test_support.h"

namespace ledgerix::testing {
namespace {

class ApplicationTest : public UiTest {
  protected:
    QObject context_;  // timers of a test die with it
};

TEST_F(ApplicationTest, ShowUntilClosedShowsTheWindowAndDispatchesUntilItIsClosed) {
    QWidget window;
    QWidget other;
    other.show();
    int dispatched = 0;
    bool visibleInLoop = false;
    QTimer::singleShot(0, &context_, [&] {
        ++dispatched;
        app.Close(&other);  // no loop waits for it: hidden, nothing ends
    });
    QTimer::singleShot(20, &context_, [&] {
        ++dispatched;
        visibleInLoop = window.isVisible();
        app.Close(&window);
    });

    app.ShowUntilClosed(window);  // returns only once the window is closed

    EXPECT_EQ(dispatched, 2);
    EXPECT_TRUE(visibleInLoop);
    EXPECT_FALSE(other.isVisible());
}

// A window that will not close.
class StubbornWindow : public QWidget {
  protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// The service's "Выход": Exec returns, even when asked from a loop inside it (a window being
// painted), whatever a window thinks of closing.
TEST_F(ApplicationTest, QuitEndsTheLoopOfExecFromALoopInsideItWhateverTheWindows) {
    // Since Qt 6, QApplication::quit first asks the windows to close and gives up when one
    // refuses. This window refuses, so an end that depended on the windows would never come.
    StubbornWindow window;
    window.show();
    bool timedOut = false;
    QTimer::singleShot(0, &context_, [this] {
        // Quit is called two loops deep: the inner loop must return before Exec can, so ending
        // only the innermost one would not be enough.
        QEventLoop inner;
        QTimer::singleShot(0, &inner, [this] { app.Quit(); });
        inner.exec();
    });
    // A deadline against a hang, never the thing measured.
    QTimer::singleShot(20000, &context_, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    app.Exec();
    EXPECT_FALSE(timedOut) << "Quit did not end Exec";
}

// A type of its own, so that the test catches only what its hook threw, with the status the hook
// was given.
struct EndProcessCalled : std::runtime_error {
    explicit EndProcessCalled(int s) : std::runtime_error("EndProcess"), status(s) {}
    int status;
};

TEST_F(ApplicationTest, EndProcessCallsTheHookWhichLeavesByThrowing) {
    // The exception leaves EndProcess before it can end the process, which would take the test
    // runner with it.
    app.SetEndProcessHook([](int status) { throw EndProcessCalled(status); });
    try {
        app.EndProcess(0);
        FAIL() << "EndProcess returned";
    } catch (const EndProcessCalled& e) {
        EXPECT_EQ(e.status, 0);
    }
}

using ApplicationDeathTest = ApplicationTest;

TEST_F(ApplicationDeathTest, EndProcessEndsTheProcessWithItsStatus) {
    // The threadsafe style starts the test binary anew for the death test instead of going on in a
    // bare fork, which is unreliable once other threads run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(app.EndProcess(0), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(app.EndProcess(3), ::testing::ExitedWithCode(3), "");
    // A hook that comes back does not keep the process alive.
    EXPECT_EXIT(
        {
            app.SetEndProcessHook([](int) {});
            app.EndProcess(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ledgerix::testing
