#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/wayland/shm_buffers.h"

struct wl_output;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct zwlr_layer_surface_v1;

namespace ledgerix::wayland {

class Connection;
struct Output;

// What one frame of the band is drawn at: its size on the output (surface coordinates),
// the scale, and the size of its pixels.
struct BandGeometry {
    std::int32_t width = 0;
    std::int32_t height = 0;
    double scale = 1;
    std::int32_t pixelWidth = 0;
    std::int32_t pixelHeight = 0;

    bool operator==(const BandGeometry&) const = default;
};

// The pixels' size for a surface of `width` x `height` at `scale`: an integer scale
// multiplies, a fractional one rounds (the viewport then maps the pixels onto the surface).
BandGeometry BandGeometryFor(std::int32_t width, std::int32_t height, double scale);

// A band across the bottom of an output, above every window: a layer surface of the overlay
// layer, anchored bottom, left and right, that pushes no window aside (exclusive zone -1) and
// never takes the keyboard (namespace "ledgerix"). Its height is the caller's; its width is
// the output's (the compositor's configure, or the output's own width where that says 0).
// Every configure is answered with a frame the owner draws; the pixels follow the output's
// integer scale (wl_surface.set_buffer_scale), or the compositor's preferred fractional scale
// with a viewport where both protocols are offered.
class LayerBand {
  public:
    using Draw = std::function<void(const BandGeometry&, Pixels&)>;

    // `draw` fills a frame's pixels; `closed` tells that the compositor took the band away
    // (its output went), after which it is closed.
    LayerBand(Connection& connection, Draw draw, std::function<void()> closed);
    ~LayerBand();
    LayerBand(const LayerBand&) = delete;
    LayerBand& operator=(const LayerBand&) = delete;

    // Up on `output`, `height` high. The first frame comes with the compositor's configure.
    void Open(const Output& output, std::int32_t height);
    // Another height: the frame for it comes with the compositor's configure.
    void Resize(std::int32_t height);
    // The same size drawn again (what it shows changed).
    void Redraw();
    void Close();

    bool IsOpen() const { return layer_ != nullptr; }
    wl_surface* Surface() const { return surface_; }
    wl_output* On() const { return output_; }
    // What the last frame was drawn at (none drawn: zero sizes).
    const BandGeometry& Drawn() const { return drawn_; }
    // How many frames were committed since the band opened.
    std::uint64_t Frames() const { return frames_; }
    // How many shared-memory buffers the band has ever made.
    std::size_t BuffersMade() const { return buffers_.Made(); }

    // The handlers libwayland calls (public for the listeners' tables only).
    void Configured(std::uint32_t serial, std::uint32_t width, std::uint32_t height);
    void Closed();
    void PreferredScale(std::uint32_t scale120);
    void Entered(wl_output* output);

  private:
    double Scale() const;
    void Frame();

    Connection& connection_;
    Draw draw_;
    std::function<void()> closed_;
    ShmBuffers buffers_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    wl_output* output_ = nullptr;   // the one it was opened on
    wl_output* entered_ = nullptr;  // the one the compositor says it shows on
    std::uint32_t scale120_ = 0;    // the preferred fractional scale, 0 while unknown
    std::int32_t height_ = 0;       // asked for
    std::int32_t width_ = 0;        // configured
    std::int32_t configuredHeight_ = 0;
    bool configured_ = false;
    bool dirty_ = true;  // what the band shows changed since the last frame
    BandGeometry drawn_;
    std::uint64_t frames_ = 0;
};

}  // namespace ledgerix::wayland
