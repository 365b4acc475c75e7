/*
 * Lays the notification window out with Qt widgets, paints it into an image and copies the image's
 * top rows into a Wayland layer band. Show, Change, Move and Destroy drive the band, which asks
 * Draw for pixels; Draw calls Render only when the stored image no longer fits. Compositor traffic
 * comes in through Readable, while taps and output changes reach the handlers installed in the
 * constructor. The calls that touch the connection end in CheckConnection, which latches a break
 * and reports it later from the event loop.
 */
#include "ui/layer_shell_surface.h"

#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/screen.h"
#include "platform/wayland/connection.h"
#include "ui/notification_window.h"
#include "ui/window_scale.h"

namespace ledgerix {

std::unique_ptr<LayerShellSurface> LayerShellSurface::Open(const Services& services,
                                                           const std::string& display) {
    // libwayland would try "wayland-0" without WAYLAND_DISPLAY: no session, no compositor.
    if (display.empty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return nullptr;
    std::unique_ptr<wayland::Connection> connection = wayland::Connection::Open(display);
    // A compositor may answer and still lack one of these interfaces; the band needs all three, so
    // a missing one counts as no surface at all.
    if (!connection || connection->LayerShell() == nullptr || connection->Compositor() == nullptr ||
        connection->Shm() == nullptr) {
        return nullptr;
    }
    // The constructor is private, out of make_unique's reach, hence the plain new.
    return std::unique_ptr<LayerShellSurface>(
        new LayerShellSurface(services, std::move(connection)));
}

LayerShellSurface::LayerShellSurface(const Services& services,
                                     std::unique_ptr<wayland::Connection> connection)
    : services_(services), connection_(std::move(connection)) {
    band_ = std::make_unique<wayland::LayerBand>(
        *connection_,
        [this](const wayland::BandGeometry& geometry, wayland::Pixels& pixels) {
            Draw(geometry, pixels);
        },
        [] {});
    connection_->SetOutputsChanged([this](const wayland::Output* gone) { OutputsChanged(gone); });
    connection_->SetTapped([this](const wayland::Tap& tap) { Tapped(tap); });
    notifier_ = new QSocketNotifier(connection_->Descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &LayerShellSurface::Readable);
    // Needs band_ to exist already, since ScreenHeight asks it whether it is open.
    top_ = ScreenHeight();
}

LayerShellSurface::~LayerShellSurface() {
    // The band's objects go before the connection they live on.
    band_.reset();
}

const wayland::BandGeometry& LayerShellSurface::Drawn() const {
    return band_->Drawn();
}

// The frame's rows are the image's top ones: copied when asked, never on the slide's path.
QImage LayerShellSurface::LastFrame() const {
    const wayland::BandGeometry& drawn = band_->Drawn();
    return image_.copy(0, 0, drawn.pixelWidth, drawn.pixelHeight);
}

std::uint64_t LayerShellSurface::Frames() const {
    return band_->Frames();
}

std::size_t LayerShellSurface::BuffersMade() const {
    return band_->BuffersMade();
}

// Outputs without a known logical size are passed over. The one used last wins wherever it stands
// in the list, else the first usable one: with lastOutput_ 7 and outputs 5 and 7 it is 7, and once
// 7 is unplugged it is 5. Null when none is usable.
const wayland::Output* LayerShellSurface::NextOutput() const {
    const wayland::Output* first = nullptr;
    for (const auto& output : connection_->Outputs()) {
        if (output->LogicalWidth() <= 0 || output->LogicalHeight() <= 0) continue;
        if (output->name == lastOutput_) return output.get();
        if (first == nullptr) first = output.get();
    }
    return first;
}

std::int32_t LayerShellSurface::ScreenHeight() const {
    const wayland::Output* on = band_->IsOpen() ? connection_->Find(band_->On()) : nullptr;
    if (on == nullptr) on = NextOutput();
    return on != nullptr ? on->LogicalHeight() : kFallbackScreenHeight;
}

// A band that is not shown reports the bottom edge, as if it had slid fully out.
std::int32_t LayerShellSurface::Top() const {
    return shown_ ? top_ : ScreenHeight();
}

void LayerShellSurface::SetCloseTapped(std::function<void()> handler) {
    closeTapped_ = std::move(handler);
}

void LayerShellSurface::Show(const NotificationFace& face) {
    Destroy();
    face_ = face;
    faceDrawn_ = false;
    // Set even when no output is found, so Top and Move keep answering and the caller's slide runs
    // its normal course.
    shown_ = true;
    const wayland::Output* output = broken_ ? nullptr : NextOutput();
    const std::int32_t height = output != nullptr ? output->LogicalHeight() : ScreenHeight();
    // Integer division leaves the remainder above the band: a height of 800 gives 266 for the band
    // and a top of 534. bandHeight_ must be set before the band opens, because Render lays the
    // window out from it.
    top_ = height - height / 3;
    bandHeight_ = height - top_;
    if (output == nullptr) return;  // nothing to show it on: the cycle goes on without it
    lastOutput_ = output->name;
    band_->Open(*output, bandHeight_);
    CheckConnection();
}

void LayerShellSurface::Change(const NotificationFace& face) {
    if (!shown_) return;
    face_ = face;
    // Cleared before Redraw, or Draw would find the old image still fitting and copy the previous
    // face.
    faceDrawn_ = false;
    band_->Redraw();
    CheckConnection();
}

void LayerShellSurface::Move(std::int32_t top) {
    if (!shown_) return;
    top_ = top;
    // The band reaches from its top to the screen's bottom edge: on a height of 1080, a top of 900
    // leaves 180.
    const std::int32_t height = ScreenHeight() - top_;
    if (height <= 0) {
        band_->Close();  // below the bottom edge: nothing of it is seen
    } else {
        band_->Resize(height);
    }
    CheckConnection();
}

// lastOutput_ survives on purpose: the next Show looks for the same output again.
void LayerShellSurface::Destroy() {
    band_->Close();
    window_.reset();
    image_ = QImage();
    faceDrawn_ = false;
    shown_ = false;
    CheckConnection();
}

void LayerShellSurface::Readable() {
    connection_->Pump();
    CheckConnection();
}

// A broken connection is said once, and acted on once the event that showed it is over.
void LayerShellSurface::CheckConnection() {
    if (broken_ || !connection_->Broken()) return;
    broken_ = true;
    // A socket whose other end has closed stays readable, so an enabled notifier would wake the
    // loop without end.
    notifier_->setEnabled(false);
    const bool refused = connection_->ProtocolError();
    if (refused) {
        std::fprintf(stderr,
                     "ledgerix: the Wayland compositor refused the notification band (%s); the "
                     "notifications go to the desktop's notification server from now on\n",
                     connection_->Failure().c_str());
    } else {
        std::fprintf(stderr, "ledgerix: the Wayland compositor went away (%s)\n",
                     connection_->Failure().c_str());
    }
    std::fflush(stderr);
    // The handlers may tear this surface down, which must not happen while Pump or a caller such
    // as Move is still on the stack. With this as context, the call is dropped if the surface is
    // destroyed first.
    QTimer::singleShot(0, this, [this, refused] {
        if (refused) {
            if (refused_) refused_();
        } else if (gone_) {
            gone_();
        } else {
            std::exit(1);
        }
    });
}

void LayerShellSurface::OutputsChanged(const wayland::Output* gone) {
    // The band goes with its output (the compositor closes it too, or may not say so); the
    // next one goes on another.
    if (gone != nullptr && band_->IsOpen() && band_->On() == gone->output) band_->Close();
}

// The window laid out for the frame's scale and width, as high as the band was when it came
// up, drawn once for every face and scale.
void LayerShellSurface::Render(const wayland::BandGeometry& geometry) {
    // Laid out for the full bandHeight_, not the height of the frame asked for, so a band already
    // partly slid down does not get a squeezed layout.
    const wayland::BandGeometry full =
        wayland::BandGeometryFor(geometry.width, bandHeight_, geometry.scale);
    const int dpi = static_cast<int>(std::lround(kBaseDpi * geometry.scale));
    window_ = std::make_unique<NotificationWindow>(services_, WindowScale(UiScale(dpi)));
    // The larger of the two heights guarantees Draw at least as many rows as the frame needs.
    window_->setGeometry(0, 0, full.pixelWidth, std::max(full.pixelHeight, geometry.pixelHeight));
    FillNotificationWindow(*window_, face_);
    image_ = QImage(window_->size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the background goes in before the widgets are
    // painted over it.
    image_.fill(window_->palette().color(window_->backgroundRole()));
    window_->render(&image_, QPoint(), QRegion(),
                    QWidget::DrawWindowBackground | QWidget::DrawChildren);
    faceDrawn_ = true;
}

void LayerShellSurface::Draw(const wayland::BandGeometry& geometry, wayland::Pixels& pixels) {
    // A frame lower than the image passes this test, so a slide only copies fewer rows: at scale
    // 1.5 a band of 360 is drawn as 540 rows, and at 120 the first 180 of them are reused. The DPI
    // must be rounded exactly as in Render, or each frame would lay the window out again.
    if (!faceDrawn_ || image_.isNull() || image_.width() != geometry.pixelWidth ||
        image_.height() < geometry.pixelHeight ||
        window_->Scale().Dpi() != static_cast<int>(std::lround(kBaseDpi * geometry.scale))) {
        Render(geometry);
    }
    // The window's top rows, as many as the band is high.
    const std::size_t row = static_cast<std::size_t>(pixels.width) * 4;
    for (std::int32_t y = 0; y < pixels.height; ++y) {
        // Rows are placed by stride, which may exceed the four bytes per pixel copied; the cast
        // keeps the offset from overflowing 32 bits.
        std::memcpy(pixels.data + static_cast<std::ptrdiff_t>(y) * pixels.stride,
                    image_.constScanLine(y), row);
    }
    firstFrame_.Painted();
    if (band_->Frames() == 0) bandFrames_.FirstFrame();
}

void LayerShellSurface::Tapped(const wayland::Tap& tap) {
    if (!shown_ || face_.kind != NotificationFace::Kind::Splash || !band_->IsOpen() ||
        tap.surface != band_->Surface() || window_ == nullptr || !closeTapped_) {
        return;
    }
    const wayland::BandGeometry& drawn = band_->Drawn();
    // Guards the divisions below.
    if (drawn.width <= 0 || drawn.height <= 0) return;
    // Taps come in surface coordinates, the button's place in image pixels: at scale 1.5 a tap at
    // x 100 lands on pixel 150. No vertical offset is needed, as the band's first row is the
    // window's first row.
    const QPoint at(static_cast<int>(tap.x * drawn.pixelWidth / drawn.width),
                    static_cast<int>(tap.y * drawn.pixelHeight / drawn.height));
    const QPushButton* button = window_->closeButton();
    const QRect place(button->mapTo(window_.get(), QPoint(0, 0)), button->size());
    // The window itself is never shown, so isVisible would be false for its button; isVisibleTo
    // tells whether it would be seen if the window were.
    if (!button->isVisibleTo(window_.get()) || !place.contains(at)) return;
    // Run from the loop because the handler may destroy the band and window this tap is still
    // being handled on; checked again there, as the handler may have been cleared meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (closeTapped_) closeTapped_();
    });
}

}  // namespace ledgerix
