#include "platform/wayland/connection.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <utility>

#include "platform/wayland/protocols.h"
#include "platform/wayland/toplevel_states.h"

namespace ledgerix::wayland {

namespace {

using Seat = Connection::Seat;

// The versions asked for: what the code below uses, or what the compositor has if less.
constexpr std::uint32_t kCompositorVersion = 4;  // wl_surface.damage_buffer
constexpr std::uint32_t kOutputVersion = 2;      // wl_output.scale and done
constexpr std::uint32_t kSeatVersion = 5;
constexpr std::uint32_t kLayerShellVersion = 4;
constexpr std::uint32_t kXdgOutputVersion = 2;
constexpr std::uint32_t kToplevelsVersion = 3;

template <class T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// The registry.
void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    static_cast<Connection*>(data)->Global(registry, name, interface, version);
}
void OnGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    static_cast<Connection*>(data)->GlobalRemove(name);
}
constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// An output: its geometry, mode and scale come first, then done.
void OnGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                std::int32_t, const char*, const char*, std::int32_t transform) {
    static_cast<Output*>(data)->transform = transform;
}
void OnMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
            std::int32_t) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    auto* output = static_cast<Output*>(data);
    output->modeWidth = width;
    output->modeHeight = height;
}
void OnScale(void* data, wl_output*, std::int32_t factor) {
    static_cast<Output*>(data)->scale = std::max(1, factor);
}
void OnOutputDone(void* data, wl_output*) {
    auto* output = static_cast<Output*>(data);
    output->owner->OutputChanged(*output);
}
void OnOutputName(void*, wl_output*, const char*) {}
void OnOutputDescription(void*, wl_output*, const char*) {}
constexpr wl_output_listener kOutputListener = {OnGeometry, OnMode,       OnOutputDone,
                                                OnScale,    OnOutputName, OnOutputDescription};

// xdg-output: the logical size.
void OnLogicalPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void OnLogicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
    auto* output = static_cast<Output*>(data);
    output->xdgWidth = width;
    output->xdgHeight = height;
}
void OnXdgDone(void* data, zxdg_output_v1*) {
    auto* output = static_cast<Output*>(data);
    output->owner->OutputChanged(*output);
}
void OnXdgName(void*, zxdg_output_v1*, const char*) {}
void OnXdgDescription(void*, zxdg_output_v1*, const char*) {}
constexpr zxdg_output_v1_listener kXdgOutputListener = {OnLogicalPosition, OnLogicalSize, OnXdgDone,
                                                        OnXdgName, OnXdgDescription};

// A seat's pointer: where it is, and its left button.
void OnPointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x,
                    wl_fixed_t y) {
    auto* seat = static_cast<Seat*>(data);
    seat->pointerAt = {surface, wl_fixed_to_double(x), wl_fixed_to_double(y)};
}
void OnPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
    auto* seat = static_cast<Seat*>(data);
    seat->pointerAt = {};
    seat->pointerDown = false;
}
void OnPointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto* seat = static_cast<Seat*>(data);
    seat->pointerAt.x = wl_fixed_to_double(x);
    seat->pointerAt.y = wl_fixed_to_double(y);
}
void OnPointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                     std::uint32_t state) {
    if (button != BTN_LEFT) return;
    auto* seat = static_cast<Seat*>(data);
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
        seat->connection->Pressed(*seat, false, 0);
    } else {
        seat->connection->Released(*seat, false, 0);
    }
}
void OnPointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void OnPointerFrame(void*, wl_pointer*) {}
void OnPointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void OnPointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void OnPointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void OnPointerAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
constexpr wl_pointer_listener kPointerListener = {
    OnPointerEnter,        OnPointerLeave,        OnPointerMotion,     OnPointerButton,
    OnPointerAxis,         OnPointerFrame,        OnPointerAxisSource, OnPointerAxisStop,
    OnPointerAxisDiscrete, OnPointerAxisValue120,
};

// A seat's touch screen: the first finger down is followed to its lifting.
void OnTouchDown(void* data, wl_touch*, std::uint32_t, std::uint32_t, wl_surface* surface,
                 std::int32_t id, wl_fixed_t x, wl_fixed_t y) {
    auto* seat = static_cast<Seat*>(data);
    if (seat->touchId >= 0) return;
    seat->touchAt = {surface, wl_fixed_to_double(x), wl_fixed_to_double(y)};
    seat->connection->Pressed(*seat, true, id);
}
void OnTouchUp(void* data, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t id) {
    auto* seat = static_cast<Seat*>(data);
    seat->connection->Released(*seat, true, id);
}
void OnTouchMotion(void* data, wl_touch*, std::uint32_t, std::int32_t id, wl_fixed_t x,
                   wl_fixed_t y) {
    auto* seat = static_cast<Seat*>(data);
    if (id != seat->touchId) return;
    seat->touchAt.x = wl_fixed_to_double(x);
    seat->touchAt.y = wl_fixed_to_double(y);
}
void OnTouchFrame(void*, wl_touch*) {}
void OnTouchCancel(void* data, wl_touch*) {
    static_cast<Seat*>(data)->touchId = -1;
}
void OnTouchShape(void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {}
void OnTouchOrientation(void*, wl_touch*, std::int32_t, wl_fixed_t) {}
constexpr wl_touch_listener kTouchListener = {OnTouchDown,       OnTouchUp,     OnTouchMotion,
                                              OnTouchFrame,      OnTouchCancel, OnTouchShape,
                                              OnTouchOrientation};

void OnSeatCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    auto* seat = static_cast<Seat*>(data);
    seat->connection->SeatCapabilities(*seat, capabilities);
}
void OnSeatName(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener kSeatListener = {OnSeatCapabilities, OnSeatName};

// libwayland's own word on a broken connection: the owner says it once, in its words.
void Unsaid(const char*, va_list) {}

// A seat and its devices are given back with their release request where the version bound
// has one (wl_*_destroy alone would leave the compositor's side of them behind).
template <class T>
void Release(T* proxy, std::uint32_t since, void (*release)(T*), void (*destroy)(T*)) {
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(proxy)) >= since) {
        release(proxy);
    } else {
        destroy(proxy);
    }
}

bool Near(const Tap& a, const Tap& b) {
    return a.surface != nullptr && a.surface == b.surface;
}

}  // namespace

std::int32_t Output::LogicalWidth() const {
    if (xdgWidth > 0) return xdgWidth;
    const bool turned = (transform & 1) != 0;  // 90 and 270 degrees, flipped or not
    return (turned ? modeHeight : modeWidth) / std::max(1, scale);
}

std::int32_t Output::LogicalHeight() const {
    if (xdgHeight > 0) return xdgHeight;
    const bool turned = (transform & 1) != 0;
    return (turned ? modeWidth : modeHeight) / std::max(1, scale);
}

Connection::Connection(wl_display* display) : display_(display) {}

std::unique_ptr<Connection> Connection::Open(const std::string& display, bool toplevels) {
    wl_log_set_handler_client(Unsaid);
    wl_display* handle = wl_display_connect(display.empty() ? nullptr : display.c_str());
    if (handle == nullptr) return nullptr;
    std::unique_ptr<Connection> connection(new Connection(handle));
    connection->wantToplevels_ = toplevels;
    connection->registry_ = wl_display_get_registry(handle);
    wl_registry_add_listener(connection->registry_, &kRegistryListener, connection.get());
    // The globals, then what the outputs and seats say about themselves.
    if (wl_display_roundtrip(handle) < 0 || wl_display_roundtrip(handle) < 0) return nullptr;
    return connection;
}

Connection::~Connection() {
    toplevels_.reset();
    for (const auto& seat : seats_) ReleaseSeat(*seat);
    for (const auto& output : outputs_) {
        if (output->xdgOutput != nullptr) zxdg_output_v1_destroy(output->xdgOutput);
        wl_output_destroy(output->output);
    }
    if (xdgOutputs_ != nullptr) zxdg_output_manager_v1_destroy(xdgOutputs_);
    if (fractionalScale_ != nullptr) wp_fractional_scale_manager_v1_destroy(fractionalScale_);
    if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
    if (layerShell_ != nullptr) zwlr_layer_shell_v1_destroy(layerShell_);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

int Connection::Descriptor() const {
    return wl_display_get_fd(display_);
}

bool Connection::Pump() {
    if (Broken()) return false;
    // Whatever an earlier handler queued for this thread is handled before reading on.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) return false;
    }
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        return false;
    }
    if (wl_display_read_events(display_) < 0) return false;
    if (wl_display_dispatch_pending(display_) < 0) return false;
    return Flush();
}

bool Connection::Flush() {
    if (Broken()) return false;
    // A full socket keeps the rest queued for the next flush; only an error breaks.
    return wl_display_flush(display_) >= 0 || errno == EAGAIN;
}

bool Connection::Broken() const {
    return wl_display_get_error(display_) != 0;
}

bool Connection::ProtocolError() const {
    return wl_display_get_error(display_) == EPROTO;
}

std::string Connection::Failure() const {
    const int error = wl_display_get_error(display_);
    if (error == 0) return {};
    if (error != EPROTO) return std::string("the connection broke: ") + std::strerror(error);
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
    return std::string("protocol error ") + std::to_string(code) + " on " +
           (interface != nullptr ? interface->name : "an unknown interface") + "@" +
           std::to_string(id);
}

const Output* Connection::Find(const wl_output* output) const {
    for (const auto& o : outputs_) {
        if (o->output == output) return o.get();
    }
    return nullptr;
}

void Connection::Global(wl_registry* registry, std::uint32_t name, const char* interface,
                        std::uint32_t version) {
    const std::string_view what(interface);
    if (what == wl_compositor_interface.name) {
        compositorVersion_ = std::min(version, kCompositorVersion);
        compositor_ = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version,
                                          kCompositorVersion);
    } else if (what == wl_shm_interface.name) {
        shm_ = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (what == zwlr_layer_shell_v1_interface.name) {
        layerShell_ = Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface,
                                                version, kLayerShellVersion);
    } else if (what == wp_viewporter_interface.name) {
        viewporter_ = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (what == wp_fractional_scale_manager_v1_interface.name) {
        fractionalScale_ = Bind<wp_fractional_scale_manager_v1>(
            registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (what == zxdg_output_manager_v1_interface.name) {
        xdgOutputs_ = Bind<zxdg_output_manager_v1>(
            registry, name, &zxdg_output_manager_v1_interface, version, kXdgOutputVersion);
        for (const auto& output : outputs_) BindXdgOutput(*output);
    } else if (what == zwlr_foreign_toplevel_manager_v1_interface.name && wantToplevels_ &&
               !toplevels_) {
        toplevels_ = std::make_unique<ToplevelStates>(Bind<zwlr_foreign_toplevel_manager_v1>(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, version,
            kToplevelsVersion));
    } else if (what == wl_output_interface.name) {
        auto output = std::make_unique<Output>();
        output->owner = this;
        output->name = name;
        output->output =
            Bind<wl_output>(registry, name, &wl_output_interface, version, kOutputVersion);
        wl_output_add_listener(output->output, &kOutputListener, output.get());
        BindXdgOutput(*output);
        outputs_.push_back(std::move(output));
    } else if (what == wl_seat_interface.name) {
        auto seat = std::make_unique<Seat>();
        seat->connection = this;
        seat->name = name;
        seat->seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, kSeatVersion);
        wl_seat_add_listener(seat->seat, &kSeatListener, seat.get());
        seats_.push_back(std::move(seat));
    }
}

void Connection::BindXdgOutput(Output& output) {
    if (xdgOutputs_ == nullptr || output.xdgOutput != nullptr) return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs_, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
}

void Connection::GlobalRemove(std::uint32_t name) {
    const auto output = std::find_if(outputs_.begin(), outputs_.end(),
                                     [&](const auto& o) { return o->name == name; });
    if (output != outputs_.end()) {
        // Those that use it let go of it first.
        if (outputsChanged_) outputsChanged_(output->get());
        if ((*output)->xdgOutput != nullptr) zxdg_output_v1_destroy((*output)->xdgOutput);
        wl_output_destroy((*output)->output);
        outputs_.erase(output);
        if (outputsChanged_) outputsChanged_(nullptr);
        return;
    }
    const auto seat =
        std::find_if(seats_.begin(), seats_.end(), [&](const auto& s) { return s->name == name; });
    if (seat != seats_.end()) {
        ReleaseSeat(**seat);
        seats_.erase(seat);
    }
}

void Connection::OutputChanged(Output&) {
    if (outputsChanged_) outputsChanged_(nullptr);
}

void Connection::SeatCapabilities(Seat& seat, std::uint32_t capabilities) {
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool touch = (capabilities & WL_SEAT_CAPABILITY_TOUCH) != 0;
    if (pointer && seat.pointer == nullptr) {
        seat.pointer = wl_seat_get_pointer(seat.seat);
        wl_pointer_add_listener(seat.pointer, &kPointerListener, &seat);
    } else if (!pointer && seat.pointer != nullptr) {
        Release(seat.pointer, WL_POINTER_RELEASE_SINCE_VERSION, wl_pointer_release,
                wl_pointer_destroy);
        seat.pointer = nullptr;
        seat.pointerDown = false;
    }
    if (touch && seat.touch == nullptr) {
        seat.touch = wl_seat_get_touch(seat.seat);
        wl_touch_add_listener(seat.touch, &kTouchListener, &seat);
    } else if (!touch && seat.touch != nullptr) {
        Release(seat.touch, WL_TOUCH_RELEASE_SINCE_VERSION, wl_touch_release, wl_touch_destroy);
        seat.touch = nullptr;
        seat.touchId = -1;
    }
}

void Connection::ReleaseSeat(Seat& seat) {
    SeatCapabilities(seat, 0);
    Release(seat.seat, WL_SEAT_RELEASE_SINCE_VERSION, wl_seat_release, wl_seat_destroy);
    seat.seat = nullptr;
}

void Connection::Pressed(Seat& seat, bool touch, std::int32_t id) {
    if (touch) {
        seat.touchId = id;
        seat.touchPress = seat.touchAt;
    } else {
        seat.pointerDown = true;
        seat.pointerPress = seat.pointerAt;
    }
}

void Connection::Released(Seat& seat, bool touch, std::int32_t id) {
    Tap press;
    Tap release;
    if (touch) {
        if (id != seat.touchId) return;
        seat.touchId = -1;
        press = seat.touchPress;
        release = seat.touchAt;
    } else {
        if (!seat.pointerDown) return;
        seat.pointerDown = false;
        press = seat.pointerPress;
        release = seat.pointerAt;
    }
    if (Near(press, release) && tapped_) tapped_(release);
}

}  // namespace ledgerix::wayland
