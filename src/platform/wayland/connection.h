#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct wl_touch;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace ledgerix::wayland {

class Connection;
class ToplevelStates;

// One output (monitor) as the compositor describes it.
struct Output {
    Connection* owner = nullptr;
    std::uint32_t name = 0;  // the registry's name of the global
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    std::int32_t scale = 1;  // wl_output.scale, which a compositor may leave unsent at 1
    std::int32_t modeWidth = 0;
    std::int32_t modeHeight = 0;
    std::int32_t transform = 0;
    std::int32_t xdgWidth = 0;  // the logical size xdg-output gives, 0 while unknown
    std::int32_t xdgHeight = 0;

    // The size in surface coordinates: xdg-output's where it is known (it is right for a
    // fractional scale too), else the current mode over the integer scale, turned for a
    // rotated output.
    std::int32_t LogicalWidth() const;
    std::int32_t LogicalHeight() const;
};

// What a pointer button or a finger did on one of this client's surfaces, in that
// surface's coordinates: the press, and its release where it was pressed.
struct Tap {
    wl_surface* surface = nullptr;
    double x = 0;
    double y = 0;
};

// A connection of the program's own to the Wayland compositor on plain libwayland-client:
// the globals it offers, its outputs and the seats' pointers and touch screens (never the
// keyboard). Nothing here waits but Open: the owner watches Descriptor() for reading (a
// QSocketNotifier) and calls Pump, which reads what came, runs its handlers and sends what
// they queued.
class Connection {
  public:
    // Connects to `display` (a socket name, or an absolute path; empty: WAYLAND_DISPLAY)
    // and learns the globals and the outputs (two round trips). None when no compositor
    // answers. With `toplevels`, the compositor's list of toplevel windows is bound too.
    static std::unique_ptr<Connection> Open(const std::string& display = {},
                                            bool toplevels = false);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    wl_display* Display() const { return display_; }
    int Descriptor() const;

    // Reads and handles what the compositor sent, without waiting, then sends what is
    // queued. False once the connection is broken (and ever after).
    bool Pump();
    // Sends what is queued. False once the connection is broken.
    bool Flush();
    bool Broken() const;
    // Whether the compositor ended the connection for a protocol error of this client.
    bool ProtocolError() const;
    // What broke the connection, in one line: the interface, the object and the error's
    // code for a protocol error, else the system's word.
    std::string Failure() const;

    wl_compositor* Compositor() const { return compositor_; }
    std::uint32_t CompositorVersion() const { return compositorVersion_; }
    wl_shm* Shm() const { return shm_; }
    zwlr_layer_shell_v1* LayerShell() const { return layerShell_; }
    wp_viewporter* Viewporter() const { return viewporter_; }
    wp_fractional_scale_manager_v1* FractionalScale() const { return fractionalScale_; }
    // The toplevel windows' states, where the compositor lists them and Open was asked to.
    ToplevelStates* Toplevels() const { return toplevels_.get(); }

    const std::vector<std::unique_ptr<Output>>& Outputs() const { return outputs_; }
    const Output* Find(const wl_output* output) const;
    // Called when an output comes, changes or goes; `gone` is the one about to go (its
    // wl_output still valid during the call), none otherwise.
    void SetOutputsChanged(std::function<void(const Output* gone)> handler) {
        outputsChanged_ = std::move(handler);
    }
    // Called on the release of a pointer's left button, or of a finger, over the surface it
    // was pressed on.
    void SetTapped(std::function<void(const Tap&)> handler) { tapped_ = std::move(handler); }

    // The handlers libwayland calls (public for the listeners' tables only).
    struct Seat;
    void Global(wl_registry* registry, std::uint32_t name, const char* interface,
                std::uint32_t version);
    void GlobalRemove(std::uint32_t name);
    void OutputChanged(Output& output);
    void SeatCapabilities(Seat& seat, std::uint32_t capabilities);
    void Pressed(Seat& seat, bool touch, std::int32_t id);
    void Released(Seat& seat, bool touch, std::int32_t id);

    struct Seat {
        Connection* connection = nullptr;
        std::uint32_t name = 0;
        wl_seat* seat = nullptr;
        wl_pointer* pointer = nullptr;
        wl_touch* touch = nullptr;
        Tap pointerAt;  // where the pointer is
        Tap pointerPress;
        bool pointerDown = false;
        std::int32_t touchId = -1;  // the finger followed, -1 for none
        Tap touchAt;
        Tap touchPress;
    };

  private:
    explicit Connection(wl_display* display);
    void BindXdgOutput(Output& output);
    void ReleaseSeat(Seat& seat);  // its pointer and touch first

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    std::uint32_t compositorVersion_ = 0;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale_ = nullptr;
    zxdg_output_manager_v1* xdgOutputs_ = nullptr;
    std::unique_ptr<ToplevelStates> toplevels_;
    bool wantToplevels_ = false;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::vector<std::unique_ptr<Seat>> seats_;
    std::function<void(const Output*)> outputsChanged_;
    std::function<void(const Tap&)> tapped_;
};

}  // namespace ledgerix::wayland
