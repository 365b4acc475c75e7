/*
 * Records what the notification window looks like at each pass of the fake clock, and runs a cycle
 * through its deadlines without real waiting. RunDeadlines passes the clock, the clock calls the
 * recorder's onPass hook, and the hook copies the window into a Frame before DeadlineReached can
 * change it. An application-wide event filter counts the window's paints for those frames. A
 * recorder must therefore exist before ShowNotification or RunDeadlines starts.
 */
#include "notification_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include "platform/clock.h"
#include "platform/services.h"
#include "ui/notification_surface_choice.h"
#include "ui/notification_window.h"
#include "ui_test_support.h"

namespace ledgerix::testing {

namespace {
constexpr const char* kSeenMark = "seen-by-recorder";
}

FrameRecorder::FrameRecorder(fakes::FakeClock& clock) : clock_(clock) {
    QCoreApplication::instance()->installEventFilter(this);
    clock_.onPass = [this](int ms) {
        Frame f;
        f.ms = ms;
        // Without a window the frame keeps its defaults but is still stored, so Waits() lists
        // every pass.
        if (NotificationWindow* w = CurrentNotificationWindow()) {
            // What the loop does first when it waits: paint. Only then, so that the watch's
            // word on a line the test has just written waits for the look the test makes.
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers |
                                            QEventLoop::X11ExcludeTimers);
            f.window = true;
            f.visible = w->isVisible();
            f.geometry = w->geometry();
            f.balance = w->balanceLabel()->Caption();
            f.change = w->changeLabel()->Caption();
            f.date = w->dateLabel()->Caption();
            f.barVisible = w->budgetBar()->isVisible();
            f.bar = w->budgetBar()->value();
            f.panelVisible = w->infoPanel()->isVisible();
            f.panel = w->infoPanel()->Caption();
            f.panelGeometry = w->infoPanel()->geometry();
            f.buttonVisible = w->closeButton()->isVisible();
            f.paintsSoFar = paintedWindow_ == w ? paints_ : 0;
            // Read before the mark is set: a window's first frame gives false and its later ones
            // true. A new window starts unmarked, even at a reused address.
            f.seenBefore = w->objectName() == kSeenMark;
            w->setObjectName(kSeenMark);
        }
        frames.push_back(f);
    };
}

FrameRecorder::~FrameRecorder() {
    // The hook captures this, so it must not outlive the recorder.
    clock_.onPass = nullptr;
    QCoreApplication::instance()->removeEventFilter(this);
}

bool FrameRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched != nullptr &&
        watched == CurrentNotificationWindow()) {
        // Another window restarts the count. The old pointer is compared but never dereferenced.
        if (paintedWindow_ != watched) {
            paintedWindow_ = watched;
            paints_ = 0;
        }
        ++paints_;
    }
    return false;
}

std::vector<int> FrameRecorder::Waits() const {
    std::vector<int> result;
    for (const Frame& f : frames) result.push_back(f.ms);
    return result;
}

std::vector<Frame> FrameRecorder::FramesOf(int ms) const {
    std::vector<Frame> result;
    for (const Frame& f : frames) {
        if (f.ms == ms) result.push_back(f);
    }
    return result;
}

void RunDeadlines(fakes::FakeClock& clock, NotificationCycle& cycle) {
    while (const auto deadline = cycle.Deadline()) {
        // An overdue deadline passes 0 ms: due at 5000 with the clock at 5200, the wait is -200,
        // so Pass(0) still gives a frame before the step.
        const std::int64_t wait = *deadline - clock.MonotonicMs();
        clock.Pass(static_cast<int>(wait > 0 ? wait : 0));
        cycle.DeadlineReached();
    }
}

std::unique_ptr<NotificationSurface> DisplaySurface(const ServiceState& state) {
    return ChooseNotificationSurface(state.services, true);
}

std::int32_t ShowNotification(fakes::FakePlatform& platform, ServiceState& state) {
    state.balance.shown = state.balance.current + state.balance.change;
    NotificationCycle cycle(state, DisplaySurface(state));
    cycle.ShowChange();
    RunDeadlines(platform.clock, cycle);
    return cycle.SlideTop();
}

}  // namespace ledgerix::testing
