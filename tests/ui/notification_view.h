#pragma once

#include <QObject>
#include <QRect>
#include <string>
#include <vector>

#include "platform/fakes/fake_platform.h"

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

}  // namespace ledgerix::testing
