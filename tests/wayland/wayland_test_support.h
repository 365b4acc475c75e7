#pragma once

#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

namespace ledgerix::testing {

// The compositor wayland_session.sh started: "sway" or "phoc".
std::string CompositorName();

// Runs Qt's loop (our own Wayland connection included) until `done` or 10 s; whether done.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// The program's output, or nothing when it failed.
QByteArray RunTool(const QString& program, const QStringList& arguments);

// The screen as grim takes it (one output, or all), in the outputs' own pixels.
QImage Screenshot(const QString& output = {});

// Shots until `wanted` holds for one (or 10 s): a frame reaches the screen at the compositor's
// next repaint, not when it is committed.
QImage ScreenshotWhen(const std::function<bool(const QImage&)>& wanted, const QString& output = {});

// sway's window tree (swaymsg -t get_tree), and a command to it.
QJsonObject SwayTree();
bool Sway(const QString& command);

// The tests' own client (wl_test_client): a window of one colour that holds the focus, and a
// virtual pointer that clicks where it is told.
class TestClient {
  public:
    explicit TestClient(const QString& window = {});
    ~TestClient();
    bool Ready() const { return ready_; }
    // The left button clicked at x, y of a layout w x h (the compositor's logical pixels).
    bool Click(int x, int y, int w, int h);
    bool Tell(const QByteArray& command);

  private:
    QProcess process_;
    bool ready_ = false;
};

// Whether a pixel is ink (text, a frame's dark line) rather than a light background.
bool Ink(QRgb pixel);
// The rows, top to bottom, in which `rect` of `image` holds ink: -1, -1 for none.
std::pair<int, int> InkRows(const QImage& image, const QRect& rect);

}  // namespace ledgerix::testing
