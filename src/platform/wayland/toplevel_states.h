#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct wl_array;
struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;

namespace ledgerix::wayland {

// The compositor's toplevel windows as wlroots' foreign-toplevel list gives them (sway,
// phoc, labwc, Hyprland): which one is active and whether it is full screen. Every change
// comes as events, which the connection's Pump runs; nothing is asked on a timer.
class ToplevelStates {
  public:
    explicit ToplevelStates(zwlr_foreign_toplevel_manager_v1* manager);
    ~ToplevelStates();
    ToplevelStates(const ToplevelStates&) = delete;
    ToplevelStates& operator=(const ToplevelStates&) = delete;

    // Whether the active window is full screen, as of the last complete change.
    bool ActiveFullScreen() const;
    // Called after every complete change that may have changed ActiveFullScreen.
    void SetChanged(std::function<void()> handler) { changed_ = std::move(handler); }

    // The handlers libwayland calls (public for the listeners' tables only).
    struct Window {
        ToplevelStates* owner = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        bool active = false;  // as of the last done
        bool fullScreen = false;
        bool pendingActive = false;  // as the state events since then say
        bool pendingFullScreen = false;
    };
    void Added(zwlr_foreign_toplevel_handle_v1* handle);
    void State(Window& window, const wl_array* states);
    void Done(Window& window);
    void Closed(Window& window);
    void Finished();

  private:
    void Tell(bool was);

    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::vector<std::unique_ptr<Window>> windows_;
    std::function<void()> changed_;
};

}  // namespace ledgerix::wayland
