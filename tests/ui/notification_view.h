#pragma once

#include <QObject>
#include <QRect>
#include <string>
#include <vector>

#include "core/service_state.h"
#include "platform/fakes/fake_platform.h"
#include "ui/notification_cycle.h"

namespace ledgerix::testing {

// The notification window as the user sees it at one sleep of the cycle.
struct Frame {
    int ms = 0;           // the sleep
    bool window = false;  // a notification window exists
    bool visible = false;
    QRect geometry;
    std::string balance, change, date;
    bool barVisible = false;
    int bar = -1;
    bool panelVisible = false;
    std::string panel;
    QRect panelGeometry;
    bool buttonVisible = false;
    int paintsSoFar = 0;      // paint events the window has had
    bool seenBefore = false;  // marked by an earlier frame: the same window object
};

// Records a frame at every sleep of the platform's sleeper.
class FrameRecorder : public QObject {
  public:
    explicit FrameRecorder(fakes::FakeSleeper& sleeper);
    ~FrameRecorder() override;
    std::vector<Frame> frames;
    std::vector<int> Sleeps() const;
    std::vector<Frame> FramesOf(int ms) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    fakes::FakeSleeper& sleeper_;
    int paints_ = 0;
    QObject* paintedWindow_ = nullptr;
};

// Drives the cycle's deadlines as its event loop would, until it is idle: each wait is one
// sleep of the platform's sleeper (a fake one moves the fake clock and lets a FrameRecorder see
// the screen), then the deadline's step.
void RunDeadlines(const Services& device, NotificationCycle& cycle);

// One notification for the reading as the state holds it (its change is the reading's), from
// the window's creation to its destruction, on a cycle of its own; gives the top the slide
// ended at.
std::int32_t ShowNotification(Application& application, ServiceState& state);

}  // namespace ledgerix::testing
