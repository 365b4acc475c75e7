#pragma once

#include <QImage>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/services.h"
#include "platform/wayland/layer_band.h"
#include "ui/first_frame.h"
#include "ui/notification_surface.h"

class QSocketNotifier;

namespace ledgerix {

class NotificationWindow;

namespace wayland {
class Connection;
struct Output;
struct Tap;
}  // namespace wayland

// The notification band as a layer surface of the Wayland compositor (wlroots' layer shell:
// sway, KDE, Hyprland, labwc, phoc and the like), on a connection of the program's own that
// Qt's event loop reads through a QSocketNotifier: nothing wakes the loop at idle. The
// notification window's widgets, laid out for 96 dpi times the output's scale, are drawn into
// an image, and each frame shows its top rows, as many as the band is high.
//
// Its tops and heights are in the output's logical pixels (surface coordinates), in which
// the slide's steps are those of 96 dpi (Scale() is 96 dpi): on the screen they are the same
// as X11's at the screen's DPI, whatever the output's scale.
//
// The band goes on the output it went on last while that one is there, else the first one
// the compositor named; one unplugged under it takes the band with it.
class LayerShellSurface : public QObject, public NotificationSurface {
  public:
    // A connection to the compositor (`display`, a socket name or path; empty:
    // WAYLAND_DISPLAY). None where no compositor answers or it offers no layer shell.
    static std::unique_ptr<LayerShellSurface> Open(const Services& services,
                                                   const std::string& display = {});
    ~LayerShellSurface() override;
    LayerShellSurface(const LayerShellSurface&) = delete;
    LayerShellSurface& operator=(const LayerShellSurface&) = delete;

    void Show(const NotificationFace& face) override;
    void Change(const NotificationFace& face) override;
    void Move(std::int32_t top) override;
    void Destroy() override;
    bool Shown() const override { return shown_; }
    std::int32_t Top() const override;
    std::int32_t ScreenHeight() const override;
    UiScale Scale() const override { return UiScale{}; }
    void SetCloseTapped(std::function<void()> handler) override;

    // When the connection breaks, from the loop once the event that told it is over, after
    // one line on stderr: `gone` when the compositor went away (the service then ends, as when
    // the X server goes; unset: the process exits with status 1), `refused` when it ended the
    // connection for a protocol error (the band is not shown again).
    void SetGone(std::function<void()> handler) { gone_ = std::move(handler); }
    void SetRefused(std::function<void()> handler) { refused_ = std::move(handler); }
    bool Broken() const { return broken_; }

    // What the tests look at: the pixels of the last frame committed, what it was drawn at,
    // how many frames and buffers the band has had, and the connection.
    QImage LastFrame() const;
    const wayland::BandGeometry& Drawn() const;
    std::uint64_t Frames() const;
    std::size_t BuffersMade() const;
    wayland::Connection& WaylandConnection() const { return *connection_; }

  private:
    LayerShellSurface(const Services& services, std::unique_ptr<wayland::Connection> connection);
    const wayland::Output* NextOutput() const;
    void Readable();
    void CheckConnection();
    void Draw(const wayland::BandGeometry& geometry, wayland::Pixels& pixels);
    void Render(const wayland::BandGeometry& geometry);
    void OutputsChanged(const wayland::Output* gone);
    void Tapped(const wayland::Tap& tap);

    const Services services_;
    std::unique_ptr<wayland::Connection> connection_;
    std::unique_ptr<wayland::LayerBand> band_;
    QSocketNotifier* notifier_ = nullptr;
    std::unique_ptr<NotificationWindow> window_;  // drawn, never shown
    QImage image_;                                // the window as drawn
    NotificationFace face_;
    bool faceDrawn_ = false;  // image_ shows face_
    bool shown_ = false;
    std::int32_t top_ = 0;
    std::int32_t bandHeight_ = 0;   // the band's height when it came up: the window's
    std::uint32_t lastOutput_ = 0;  // the registry's name of the output used last
    std::function<void()> closeTapped_;
    std::function<void()> gone_;
    std::function<void()> refused_;
    bool broken_ = false;
    FirstFrameReport firstFrame_;
    BandFrameReport bandFrames_;
};

}  // namespace ledgerix
