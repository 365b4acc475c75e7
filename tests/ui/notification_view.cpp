/*
 * Captures the notification window at the sleeps of a fake sleeper, so a test can check an
 * animation frame by frame. RunDeadlines turns each deadline of the cycle into one sleep; the
 * sleep runs the recorder's hook, and the hook stores a frame before the deadline's step changes
 * the screen. A recorder therefore has to be built before ShowNotification is called.
 */
#include "notification_view.h"

#include <QCoreApplication>
#include <QEvent>

#include "platform/clock.h"
#include "platform/services.h"
#include "platform/sleeper.h"
#include "ui/notification_window.h"
#include "ui_test_support.h"

namespace ledgerix::testing {

namespace {
constexpr const char* kSeenMark = "seen-by-recorder";
}

FrameRecorder::FrameRecorder(fakes::FakeSleeper& sleeper) : sleeper_(sleeper) {
    // The filter sits on the application, not on a window, because windows come and go while a
    // recorder lives.
    QCoreApplication::instance()->installEventFilter(this);
    sleeper_.onSleep = [this](int ms) {
        Frame f;
        f.ms = ms;
        if (NotificationWindow* w = CurrentNotificationWindow()) {
            f.window = true;
            f.visible = w->isVisible();
            f.geometry = w->geometry();
            f.balance = w->BalanceLabel->Caption();
            f.change = w->BalanceChangeInfoLabel->Caption();
            f.date = w->DateLabel->Caption();
            f.barVisible = w->RubDayProgressBar->isVisible();
            f.bar = w->RubDayProgressBar->value();
            f.panelVisible = w->InfoPanel->isVisible();
            f.panel = w->InfoPanel->Caption();
            f.panelGeometry = w->InfoPanel->geometry();
            f.buttonVisible = w->CloseButton->isVisible();
            f.paintsSoFar = paintedWindow_ == w ? paints_ : 0;
            // Read before the mark is set, so a window's first frame gives false and its later
            // ones true.
            f.seenBefore = w->objectName() == kSeenMark;
            w->setObjectName(kSeenMark);
        }
        frames.push_back(f);
    };
}

FrameRecorder::~FrameRecorder() {
    // The hook captures this, so it must not outlive the recorder; the sleeper must still exist
    // here.
    sleeper_.onSleep = nullptr;
    QCoreApplication::instance()->removeEventFilter(this);
}

bool FrameRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched != nullptr &&
        watched == CurrentNotificationWindow()) {
        if (paintedWindow_ != watched) {
            paintedWindow_ = watched;
            paints_ = 0;
        }
        ++paints_;
    }
    return false;
}

std::vector<int> FrameRecorder::Sleeps() const {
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

void RunDeadlines(const Services& device, NotificationCycle& cycle) {
    while (const auto deadline = cycle.Deadline()) {
        // Deadlines are absolute: 1500 at clock 1200 sleeps 300, and one already past sleeps 0,
        // which still gives a frame.
        const std::int64_t wait = *deadline - device.clock->MonotonicMs();
        device.sleeper->Sleep(static_cast<int>(wait > 0 ? wait : 0));
        cycle.DeadlineReached();
    }
}

std::int32_t ShowNotification(Application& application, ServiceState& state) {
    // Current 87.5 with change 12.5 gives shown 100, the balance the change is counted from.
    state.balance.shown = state.balance.current + state.balance.change;
    NotificationCycle cycle(application, state);
    cycle.ShowChange();
    RunDeadlines(application.services(), cycle);
    return cycle.SlideTop();
}

}  // namespace ledgerix::testing
