#pragma once

#include <QObject>
#include <QRect>
#include <memory>
#include <string>
#include <vector>

#include "core/service_state.h"
#include "platform/fakes/fake_platform.h"
#include "ui/notification_cycle.h"
#include "ui/notification_window.h"

namespace ledgerix::testing {

// The surface the program would choose for this display, over the state's services.
std::unique_ptr<NotificationSurface> DisplaySurface(const ServiceState& state);

// The notification window as the user sees it while the cycle waits for one deadline.
struct Frame {
    int ms = 0;           // the wait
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

// Records a frame at every wait of the fake clock (FakeClock::Pass), once the event loop has
// drawn what is pending.
class FrameRecorder : public QObject {
  public:
    explicit FrameRecorder(fakes::FakeClock& clock);
    ~FrameRecorder() override;
    std::vector<Frame> frames;
    std::vector<int> Waits() const;
    std::vector<Frame> FramesOf(int ms) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    fakes::FakeClock& clock_;
    int paints_ = 0;
    QObject* paintedWindow_ = nullptr;
};

// Drives the cycle's deadlines as its event loop would, until it is idle: each wait until the
// next deadline passes on the fake clock (where a FrameRecorder sees the screen), then the
// deadline's step.
void RunDeadlines(fakes::FakeClock& clock, NotificationCycle& cycle);

// One notification for the reading as the state holds it (its change is the reading's), from
// the window's creation to its destruction, on a cycle of its own with the display's surface;
// gives the top the slide ended at.
std::int32_t ShowNotification(fakes::FakePlatform& platform, ServiceState& state);

}  // namespace ledgerix::testing
