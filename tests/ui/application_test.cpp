/*
 * Checks how Application creates, closes and destroys windows, runs its event loops and ends the
 * process. The tests drive the fixture's app directly, and ProbeForm records what happened to a
 * window. Run and Exec block, so whatever a test wants done inside them is queued on a timer
 * before the call. The last tests cover the end of the process, once with a hook that throws and
 * once for real in child processes.
 */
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
    void TearDown() override {
        // The reference is static and would carry a form's address from one test into the next.
        ProbeForm::reference = nullptr;
        UiTest::TearDown();
    }
    QObject context_;  // timers of a test die with it
};

TEST_F(ApplicationTest, CreateFormSetsTheReferenceFirstAndTheFirstWindowBecomesMain) {
    ProbeForm* first = app.CreateForm(ProbeForm::reference);
    EXPECT_TRUE(first->referenceSetAtCreate);
    EXPECT_EQ(app.MainWindow(), first);
    EXPECT_FALSE(first->isVisible());

    ProbeForm* second = app.CreateForm(ProbeForm::reference);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->referenceSetAtCreate);
    EXPECT_EQ(app.MainWindow(), first);  // only a window made without one becomes main

    app.Destroy(first);
    // The second form is still alive here, but it does not move up; the place stays empty until
    // the next CreateForm.
    EXPECT_EQ(app.MainWindow(), nullptr);
    ProbeForm* third = app.CreateForm(ProbeForm::reference);
    EXPECT_EQ(app.MainWindow(), third);
    app.Destroy(second);
    app.Destroy(third);
}

TEST_F(ApplicationTest, ClosingTheMainWindowTerminatesButKeepsTheWindow) {
    ProbeForm* main = app.CreateForm(ProbeForm::reference);
    ProbeForm* other = app.CreateForm(ProbeForm::reference);
    other->show();

    app.Close(other);  // not the main window: hidden, nothing ends
    EXPECT_FALSE(app.Terminated());
    EXPECT_FALSE(other->isVisible());

    main->show();
    app.Close(main);
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(app.MainWindow(), main);
    // Closing the main window only marks the application as terminated; unlike the other window it
    // is not even hidden.
    EXPECT_TRUE(main->isVisible());

    app.Close(main);  // already terminated: no further effect
    EXPECT_TRUE(app.Terminated());
    app.Destroy(other);
}

TEST_F(ApplicationTest, ANewApplicationIsNotTerminatedAndHasNoMainWindow) {
    TerminateApplication(app);
    ASSERT_TRUE(app.Terminated());
    ProbeForm* main = app.CreateForm(ProbeForm::reference);
    // The fixture's app is terminated and has a main window at this point, so state shared between
    // instances would show up in the fresh one.
    const Application fresh(TestArgc(), TestArgv(), platform.services);
    EXPECT_FALSE(fresh.Terminated());
    EXPECT_EQ(fresh.MainWindow(), nullptr);
    app.Destroy(main);
}

TEST_F(ApplicationTest, RunShowsTheMainWindowAndDispatchesUntilItIsClosed) {
    ProbeForm* main = app.CreateForm(ProbeForm::reference);
    int dispatched = 0;
    bool visibleInLoop = false;
    QTimer::singleShot(0, &context_, [&] { ++dispatched; });
    // The close has to come from inside the loop, since Run blocks this test. The delay lets the
    // zero timer go first, which makes two dispatches in all.
    QTimer::singleShot(20, &context_, [&] {
        ++dispatched;
        visibleInLoop = main->isVisible();
        app.Close(main);
    });

    app.Run();  // returns only once the close has terminated the application

    EXPECT_EQ(dispatched, 2);
    EXPECT_TRUE(visibleInLoop);
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(app.MainWindow(), main);
}

TEST_F(ApplicationTest, RunAfterTerminationShowsPaintsDispatchesOnceAndReturns) {
    // Terminated beforehand, Run has no loop to stay in: it makes one pass over what is pending
    // and comes back.
    TerminateApplication(app);
    ProbeForm* main = app.CreateForm(ProbeForm::reference);
    bool pendingDispatched = false;
    bool farTimerFired = false;
    QTimer::singleShot(0, &context_, [&] { pendingDispatched = true; });
    QTimer far;
    far.setSingleShot(true);
    QObject::connect(&far, &QTimer::timeout, [&] { farTimerFired = true; });
    far.start(600'000);  // a waiting loop would hang here until the test's time-out

    app.Run();

    EXPECT_TRUE(main->isVisible());
    EXPECT_GE(main->paints, 1) << "the window must be painted before Run returns";
    EXPECT_TRUE(pendingDispatched);
    EXPECT_FALSE(farTimerFired);
    EXPECT_TRUE(app.Terminated());
}

TEST_F(ApplicationTest, RepaintPaintsAtOnceAndProcessMessagesDispatchesWhatIsPending) {
    TerminateApplication(app);
    ProbeForm* main = app.CreateForm(ProbeForm::reference);
    app.Run();
    // No events are processed between the two readings of the counter, so a higher count can only
    // come from Repaint itself.
    const int before = main->paints;
    app.Repaint(main);
    EXPECT_GT(main->paints, before);

    bool dispatched = false;
    QTimer::singleShot(0, &context_, [&] { dispatched = true; });
    app.ProcessMessages();
    EXPECT_TRUE(dispatched);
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
