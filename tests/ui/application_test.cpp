#include <gtest/gtest.h>

#include <QTimer>
#include <stdexcept>

#include "ui/application.h"
#include "ui_test_support.h"

namespace ledgerix::testing {
namespace {

class ApplicationTest : public UiTest {
  protected:
    void TearDown() override {
        SetEndProcessHook({});
        ProbeForm::reference = nullptr;
        UiTest::TearDown();
    }
    QObject context_;  // timers of a test die with it
};

TEST_F(ApplicationTest, CreateFormSetsTheReferenceFirstAndTheFirstWindowBecomesMain) {
    ProbeForm* first = Application::CreateForm(ProbeForm::reference);
    EXPECT_TRUE(first->referenceSetAtCreate);
    EXPECT_EQ(Application::MainWindow(), first);
    EXPECT_FALSE(first->isVisible());

    ProbeForm* second = Application::CreateForm(ProbeForm::reference);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->referenceSetAtCreate);
    EXPECT_EQ(Application::MainWindow(), first);  // only a window made without one becomes main

    Application::Destroy(first);
    EXPECT_EQ(Application::MainWindow(), nullptr);
    ProbeForm* third = Application::CreateForm(ProbeForm::reference);
    EXPECT_EQ(Application::MainWindow(), third);
    Application::Destroy(second);
    Application::Destroy(third);
}

TEST_F(ApplicationTest, ClosingTheMainWindowTerminatesButKeepsTheWindow) {
    ProbeForm* main = Application::CreateForm(ProbeForm::reference);
    ProbeForm* other = Application::CreateForm(ProbeForm::reference);
    other->show();

    Application::Close(other);  // not the main window: hidden, nothing ends
    EXPECT_FALSE(Application::Terminated());
    EXPECT_FALSE(other->isVisible());

    main->show();
    Application::Close(main);
    EXPECT_TRUE(Application::Terminated());
    EXPECT_EQ(Application::MainWindow(), main);
    EXPECT_TRUE(main->isVisible());

    Application::Close(main);  // already terminated: no further effect
    EXPECT_TRUE(Application::Terminated());
    Application::Destroy(other);
}

TEST_F(ApplicationTest, InitializeClearsTheTerminatedState) {
    TerminateApplication();
    ASSERT_TRUE(Application::Terminated());
    InitApplication();
    EXPECT_FALSE(Application::Terminated());
}

TEST_F(ApplicationTest, RunShowsTheMainWindowAndDispatchesUntilItIsClosed) {
    ProbeForm* main = Application::CreateForm(ProbeForm::reference);
    int dispatched = 0;
    bool visibleInLoop = false;
    QTimer::singleShot(0, &context_, [&] { ++dispatched; });
    QTimer::singleShot(20, &context_, [&] {
        ++dispatched;
        visibleInLoop = main->isVisible();
        Application::Close(main);
    });

    Application::Run();  // returns only once the close has terminated the application

    EXPECT_EQ(dispatched, 2);
    EXPECT_TRUE(visibleInLoop);
    EXPECT_TRUE(Application::Terminated());
    EXPECT_EQ(Application::MainWindow(), main);
}

TEST_F(ApplicationTest, RunAfterTerminationShowsPaintsDispatchesOnceAndReturns) {
    TerminateApplication();
    ProbeForm* main = Application::CreateForm(ProbeForm::reference);
    bool pendingDispatched = false;
    bool farTimerFired = false;
    QTimer::singleShot(0, &context_, [&] { pendingDispatched = true; });
    QTimer far;
    far.setSingleShot(true);
    QObject::connect(&far, &QTimer::timeout, [&] { farTimerFired = true; });
    far.start(600'000);  // a waiting loop would hang here until the test's time-out

    Application::Run();

    EXPECT_TRUE(main->isVisible());
    EXPECT_GE(main->paints, 1) << "the window must be painted before Run returns";
    EXPECT_TRUE(pendingDispatched);
    EXPECT_FALSE(farTimerFired);
    EXPECT_TRUE(Application::Terminated());
}

TEST_F(ApplicationTest, RepaintPaintsAtOnceAndProcessMessagesDispatchesWhatIsPending) {
    TerminateApplication();
    ProbeForm* main = Application::CreateForm(ProbeForm::reference);
    Application::Run();
    const int before = main->paints;
    Application::Repaint(main);
    EXPECT_GT(main->paints, before);

    bool dispatched = false;
    QTimer::singleShot(0, &context_, [&] { dispatched = true; });
    Application::ProcessMessages();
    EXPECT_TRUE(dispatched);
}

struct EndProcessCalled : std::runtime_error {
    explicit EndProcessCalled(int s) : std::runtime_error("EndProcess"), status(s) {}
    int status;
};

TEST_F(ApplicationTest, EndProcessCallsTheHookWhichLeavesByThrowing) {
    SetEndProcessHook([](int status) { throw EndProcessCalled(status); });
    try {
        EndProcess(0);
        FAIL() << "EndProcess returned";
    } catch (const EndProcessCalled& e) {
        EXPECT_EQ(e.status, 0);
    }
}

using ApplicationDeathTest = ApplicationTest;

TEST_F(ApplicationDeathTest, EndProcessEndsTheProcessWithItsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndProcess(0), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(EndProcess(3), ::testing::ExitedWithCode(3), "");
    // A hook that comes back does not keep the process alive.
    EXPECT_EXIT(
        {
            SetEndProcessHook([](int) {});
            EndProcess(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ledgerix::testing
