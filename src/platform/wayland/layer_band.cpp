/*
 * Puts a band on an output as a layer surface and commits its frames. Open builds the surface and
 * commits it without a buffer; the compositor's configure then reaches Configured, which fixes the
 * size and calls Frame. Later configures, Redraw, a new preferred scale or another output entered
 * lead to Frame too, which does nothing new unless dirty_ is set or the geometry differs from
 * drawn_. Close undoes Open and clears the state of that surface, while the shared-memory buffers
 * stay for the next Open.
 */
#include "platform/wayland/layer_band.h"

#include <cmath>
#include <utility>

#include "platform/wayland/connection.h"
#include "platform/wayland/protocols.h"

namespace ledgerix::wayland {

namespace {

// `data` is the LayerBand that Open gave to add_listener, so the band must stay at its address
// while it is open.
void OnConfigure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width,
                 std::uint32_t height) {
    static_cast<LayerBand*>(data)->Configured(serial, width, height);
}
void OnClosed(void* data, zwlr_layer_surface_v1*) {
    static_cast<LayerBand*>(data)->Closed();
}
constexpr zwlr_layer_surface_v1_listener kLayerListener = {OnConfigure, OnClosed};

void OnPreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
    static_cast<LayerBand*>(data)->PreferredScale(scale);
}
constexpr wp_fractional_scale_v1_listener kFractionalListener = {OnPreferredScale};

void OnEnter(void* data, wl_surface*, wl_output* output) {
    static_cast<LayerBand*>(data)->Entered(output);
}
// Leaving is not tracked: entered_ keeps the last output entered until another enter or Close. The
// slot is filled all the same, as libwayland aborts on an event whose handler is null.
void OnLeave(void*, wl_surface*, wl_output*) {}
constexpr wl_surface_listener kSurfaceListener = {OnEnter, OnLeave};

constexpr std::uint32_t kAnchors = ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;

}  // namespace

BandGeometry BandGeometryFor(std::int32_t width, std::int32_t height, double scale) {
    BandGeometry g{width, height, scale, 0, 0};
    const double whole = std::round(scale);
    if (std::abs(scale - whole) < 1e-9) {
        const auto factor = static_cast<std::int32_t>(whole);
        g.pixelWidth = width * factor;
        g.pixelHeight = height * factor;
    } else {
        // 1366 x 41 at 1.25 is 1707.5 x 51.25, which gives 1708 x 51 pixels; lround takes halves
        // away from zero.
        g.pixelWidth = static_cast<std::int32_t>(std::lround(width * scale));
        g.pixelHeight = static_cast<std::int32_t>(std::lround(height * scale));
    }
    return g;
}

// The wl_shm is read once, here, so the connection must have bound it already. The connection is
// held by reference and must outlive the band, whose destructor still sends through it.
LayerBand::LayerBand(Connection& connection, Draw draw, std::function<void()> closed)
    : connection_(connection),
      draw_(std::move(draw)),
      closed_(std::move(closed)),
      buffers_(connection.Shm()) {}

// The surface goes here, before the member buffers_ destroys the wl_buffers that were attached to
// it.
LayerBand::~LayerBand() {
    Close();
}

// A band already open is closed first, so moving it to another output starts from clean state. No
// frame is drawn here: configured_ is false until the compositor answers.
void LayerBand::Open(const Output& output, std::int32_t height) {
    Close();
    output_ = output.output;
    entered_ = nullptr;
    height_ = height;
    surface_ = wl_compositor_create_surface(connection_.Compositor());
    wl_surface_add_listener(surface_, &kSurfaceListener, this);
    // Both or neither: a fractional frame has to be mapped onto the surface by the viewport, so
    // the preferred scale is of no use without one.
    if (connection_.Viewporter() != nullptr && connection_.FractionalScale() != nullptr) {
        viewport_ = wp_viewporter_get_viewport(connection_.Viewporter(), surface_);
        fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(
            connection_.FractionalScale(), surface_);
        wp_fractional_scale_v1_add_listener(fractional_, &kFractionalListener, this);
    }
    layer_ = zwlr_layer_shell_v1_get_layer_surface(connection_.LayerShell(), surface_, output_,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "ledgerix");
    zwlr_layer_surface_v1_add_listener(layer_, &kLayerListener, this);
    zwlr_layer_surface_v1_set_anchor(layer_, kAnchors);
    // Width 0 leaves the width to the compositor, which the protocol allows only because kAnchors
    // holds both the left and the right edge.
    zwlr_layer_surface_v1_set_size(layer_, 0, static_cast<std::uint32_t>(height_));
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // The scale is known before the first frame, so that it is sharp from the start.
    wl_surface_set_buffer_scale(surface_, static_cast<std::int32_t>(std::lround(Scale())));
    // The first commit must carry no buffer: it asks for the configure, and attaching one before
    // that is acknowledged is a protocol error.
    wl_surface_commit(surface_);
    connection_.Flush();
}

// Only the request is sent. configuredHeight_ keeps the old height until Configured runs, so a
// Redraw in between still draws at the size the compositor last agreed to.
void LayerBand::Resize(std::int32_t height) {
    if (!IsOpen() || height == height_) return;
    height_ = height;
    zwlr_layer_surface_v1_set_size(layer_, 0, static_cast<std::uint32_t>(height_));
    wl_surface_commit(surface_);
    connection_.Flush();
}

void LayerBand::Redraw() {
    // Set even while the band is closed or unconfigured; the first configure then draws the
    // content of that moment.
    dirty_ = true;
    if (IsOpen() && configured_) Frame();
}

void LayerBand::Close() {
    // The objects made from the surface go before the surface itself; the protocol makes it an
    // error to destroy a wl_surface ahead of its layer surface.
    if (layer_ != nullptr) zwlr_layer_surface_v1_destroy(layer_);
    if (fractional_ != nullptr) wp_fractional_scale_v1_destroy(fractional_);
    if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
    if (surface_ != nullptr) wl_surface_destroy(surface_);
    const bool was = surface_ != nullptr;
    layer_ = nullptr;
    fractional_ = nullptr;
    viewport_ = nullptr;
    surface_ = nullptr;
    output_ = nullptr;
    entered_ = nullptr;
    configured_ = false;
    // A scale preferred for this surface must not carry over to the next one that Open makes.
    scale120_ = 0;
    width_ = 0;
    configuredHeight_ = 0;
    drawn_ = {};
    dirty_ = true;
    frames_ = 0;
    if (was) connection_.Flush();
}

double LayerBand::Scale() const {
    // The preferred scale comes in 120ths: 180 is 1.5. Until it is known, or without a viewport,
    // the integer scale of the output entered counts, else that of the output opened on, else 1.
    if (scale120_ != 0 && viewport_ != nullptr) return scale120_ / 120.0;
    const Output* output = connection_.Find(entered_ != nullptr ? entered_ : output_);
    return output != nullptr ? output->scale : 1;
}

void LayerBand::Configured(std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
    // The acknowledgement has to precede the commit that Frame makes, as that commit is what
    // applies the configured size.
    zwlr_layer_surface_v1_ack_configure(layer_, serial);
    configured_ = true;
    const Output* output = connection_.Find(output_);
    // A width of 0 leaves it to the client: the output's.
    width_ = width != 0 ? static_cast<std::int32_t>(width)
                        : (output != nullptr ? output->LogicalWidth() : 0);
    // A configure of 0 x 0 with height_ 48 on an output 1280 wide logically gives a band of 1280 x
    // 48.
    configuredHeight_ = height != 0 ? static_cast<std::int32_t>(height) : height_;
    Frame();
}

void LayerBand::Closed() {
    // Closing comes first, so that the handler finds IsOpen false.
    Close();
    if (closed_) closed_();
}

// A scale learnt after the first frame (some compositors tell it only once the band is up)
// brings a frame drawn for it; one that changes nothing brings none.
void LayerBand::PreferredScale(std::uint32_t scale120) {
    scale120_ = scale120;
    if (IsOpen() && configured_) Frame();
}

void LayerBand::Entered(wl_output* output) {
    entered_ = output;
    if (IsOpen() && configured_) Frame();
}

void LayerBand::Frame() {
    const BandGeometry geometry = BandGeometryFor(width_, configuredHeight_, Scale());
    // dirty_ stands for changed content, drawn_ for a changed size or scale; either one is enough
    // for a new frame.
    if (!dirty_ && geometry == drawn_) {
        // Nothing new to show: the commit answers the configure acked, the buffer stays.
        wl_surface_commit(surface_);
        connection_.Flush();
        return;
    }
    ShmBuffers::Buffer* buffer = buffers_.Take(geometry.pixelWidth, geometry.pixelHeight);
    // A size of zero or refused memory ends here. dirty_ and drawn_ are left alone, so the next
    // call of Frame tries again.
    if (buffer == nullptr) return;
    Pixels pixels = ShmBuffers::PixelsOf(*buffer);
    draw_(geometry, pixels);
    const bool fractional = geometry.scale != std::round(geometry.scale);
    if (viewport_ != nullptr) {
        if (fractional) {
            wp_viewport_set_destination(viewport_, geometry.width, geometry.height);
        } else {
            // -1, -1 unsets the destination left by an earlier fractional frame; the surface's
            // size is then the buffer's over the buffer scale, 3840 pixels at 2 making 1920.
            wp_viewport_set_destination(viewport_, -1, -1);
        }
    }
    wl_surface_set_buffer_scale(surface_,
                                fractional ? 1 : static_cast<std::int32_t>(geometry.scale));
    wl_surface_attach(surface_, ShmBuffers::Handle(*buffer), 0, 0);
    // From here the compositor may read the pixels, so Take must not hand this buffer out again
    // before its release.
    ShmBuffers::Attached(*buffer);
    // damage_buffer exists from version 4 on and counts in pixels; the older request counts in
    // surface coordinates.
    if (connection_.CompositorVersion() >= 4) {
        wl_surface_damage_buffer(surface_, 0, 0, geometry.pixelWidth, geometry.pixelHeight);
    } else {
        wl_surface_damage(surface_, 0, 0, geometry.width, geometry.height);
    }
    // Opaque: the compositor need not draw what lies below.
    wl_region* opaque = wl_compositor_create_region(connection_.Compositor());
    wl_region_add(opaque, 0, 0, geometry.width, geometry.height);
    wl_surface_set_opaque_region(surface_, opaque);
    // The surface has copied the region, so it can go before the commit.
    wl_region_destroy(opaque);
    wl_surface_commit(surface_);
    drawn_ = geometry;
    dirty_ = false;
    ++frames_;
    connection_.Flush();
}

}  // namespace ledgerix::wayland
