// A Wayland client of the tests' own: a plain window that holds the focus (an xdg toplevel of
// one colour, app_id given) and a virtual pointer (wlroots' virtual-pointer protocol) that
// clicks where it is told. It reads commands from stdin, one a line, and answers each with
// "ok" once the compositor has seen it (a round trip):
//   click X Y W H       the left button pressed and released at X,Y of a W x H layout
//   fullscreen | unfullscreen   the window asks to go full screen or back
//   quit
// Usage: wl_test_client [--window APP_ID]  (WAYLAND_DISPLAY names the compositor)
// It makes its pointer at once, so that a compositor that wants a seat (phoc) has one.

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// The whole state of the client, handed to the listeners as their data pointer. A null pointer
// means that the compositor did not offer the object or that no window was asked for; main's
// cleanup and the fullscreen commands test for that. A width or height of 0 means that the
// compositor has left the size to the client.
struct Client {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* wm = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wl_buffer* buffer = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // ToplevelConfigure only records a size here; SurfaceConfigure, which closes the configure
    // sequence, compares it with the current size and applies it.
    std::int32_t pendingWidth = 0;
    std::int32_t pendingHeight = 0;
    // Goes up by one with every motion and button event, so that their timestamps increase.
    std::uint32_t time = 1;
};

// Called for each global during main's first round trip, which is why the bound pointers can be
// used only after it. With several seats the first one is kept.
void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
    auto* c = static_cast<Client*>(data);
    const std::string what(interface);
    if (what == "wl_compositor") {
        c->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (what == "wl_shm") {
        c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (what == "wl_seat" && c->seat == nullptr) {
        c->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (what == "xdg_wm_base") {
        c->wm =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    } else if (what == "zwlr_virtual_pointer_manager_v1") {
        // Binding above the advertised version is a protocol error, so the smaller number wins: an
        // offer of 1 binds 1, an offer of 3 binds 2.
        c->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_virtual_pointer_manager_v1_interface, version < 2 ? version : 2));
    }
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

// A compositor may treat a client that leaves pings unanswered as hung.
void Ping(void*, xdg_wm_base* wm, std::uint32_t serial) {
    xdg_wm_base_pong(wm, serial);
}
const xdg_wm_base_listener kWm = {Ping};

// A buffer of one colour, made for every new size.
void Draw(Client& c) {
    // A configure of 0 x 0 leaves the choice to the client, which takes 320 x 240: a stride of
    // 1280 bytes and 307200 bytes in all.
    const std::int32_t w = c.width > 0 ? c.width : 320;
    const std::int32_t h = c.height > 0 ? c.height : 240;
    const std::int32_t stride = w * 4;
    const std::size_t size = static_cast<std::size_t>(stride) * h;
    const int fd = memfd_create("wl-test-client", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return;
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    auto* pixels = static_cast<std::uint32_t*>(memory);
    for (std::size_t i = 0; i < size / 4; ++i) pixels[i] = 0xff30a030;  // green
    munmap(memory, size);
    wl_shm_pool* pool = wl_shm_create_pool(c.shm, fd, static_cast<std::int32_t>(size));
    if (c.buffer != nullptr) wl_buffer_destroy(c.buffer);
    c.buffer = wl_shm_pool_create_buffer(pool, 0, w, h, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when the
    // request was made, so both the pool and fd can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_attach(c.surface, c.buffer, 0, 0);
    wl_surface_damage(c.surface, 0, 0, w, h);
    // Attach and damage are pending state; nothing changes on the screen until this commit.
    wl_surface_commit(c.surface);
}

// The ack must come before the commit that answers the configure. A first configure of 0 x 0
// equals the initial size, so the test for a null buffer is what makes the window draw at all.
// When the size is unchanged the old buffer stays, and a bare commit completes the ack.
void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* c = static_cast<Client*>(data);
    xdg_surface_ack_configure(surface, serial);
    if (c->buffer == nullptr || c->pendingWidth != c->width || c->pendingHeight != c->height) {
        c->width = c->pendingWidth;
        c->height = c->pendingHeight;
        Draw(*c);
    } else {
        wl_surface_commit(c->surface);
    }
}
const xdg_surface_listener kSurface = {SurfaceConfigure};

void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                       wl_array*) {
    auto* c = static_cast<Client*>(data);
    c->pendingWidth = width;
    c->pendingHeight = height;
}
// These handlers do nothing but must exist: libwayland aborts when an event arrives for a null
// listener entry.
void ToplevelClose(void*, xdg_toplevel*) {}
void ToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevel = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                         ToplevelCapabilities};

// Blocks until the compositor has handled all requests sent so far, running the listeners for
// events that arrive meanwhile. False means that the connection has failed.
bool Roundtrip(Client& c) {
    return wl_display_roundtrip(c.display) >= 0;
}

// False ends main's loop, on "quit" or a lost connection. An unknown verb, or a fullscreen request
// without a window, changes nothing and is still answered with "ok".
bool Command(Client& c, const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "click") {
        std::uint32_t x = 0, y = 0, w = 1, h = 1;
        in >> x >> y >> w >> h;
        // The position is a fraction of the given extent, so x = 320 with w = 1280 lands a quarter
        // of the way across, whatever the output's scale.
        zwlr_virtual_pointer_v1_motion_absolute(c.pointer, c.time++, x, y, w, h);
        zwlr_virtual_pointer_v1_frame(c.pointer);
        // The motion is handled before the press is sent, and the press before the release, so the
        // button meets the surface now under the pointer.
        if (!Roundtrip(c)) return false;
        zwlr_virtual_pointer_v1_button(c.pointer, c.time++, BTN_LEFT,
                                       WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(c.pointer);
        if (!Roundtrip(c)) return false;
        zwlr_virtual_pointer_v1_button(c.pointer, c.time++, BTN_LEFT,
                                       WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(c.pointer);
    } else if (verb == "fullscreen" && c.toplevel != nullptr) {
        xdg_toplevel_set_fullscreen(c.toplevel, nullptr);
    } else if (verb == "unfullscreen" && c.toplevel != nullptr) {
        xdg_toplevel_unset_fullscreen(c.toplevel);
    } else if (verb == "quit") {
        return false;
    }
    // The first round trip can bring a configure that the request caused, and its handler acks and
    // commits; the second makes sure that the compositor has handled that commit too.
    if (!Roundtrip(c) || !Roundtrip(c)) return false;
    // endl flushes, which matters on a pipe: TestClient::Tell is waiting for this line.
    std::cout << "ok" << std::endl;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string appId;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0 && i + 1 < argc) appId = argv[++i];
    }
    Client c;
    c.display = wl_display_connect(nullptr);
    if (c.display == nullptr) {
        std::fprintf(stderr, "wl_test_client: no compositor\n");
        return 1;
    }
    c.registry = wl_display_get_registry(c.display);
    wl_registry_add_listener(c.registry, &kRegistry, &c);
    // The globals are announced and bound in here; the check for virtual pointers below depends on
    // it.
    Roundtrip(c);
    if (c.pointers == nullptr) {
        std::fprintf(stderr, "wl_test_client: no virtual pointers here\n");
        return 1;
    }
    // The seat is optional in this request, so a null one is allowed when the compositor has
    // announced none.
    c.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(c.pointers, c.seat);
    if (!appId.empty()) {
        xdg_wm_base_add_listener(c.wm, &kWm, &c);
        c.surface = wl_compositor_create_surface(c.compositor);
        c.xdgSurface = xdg_wm_base_get_xdg_surface(c.wm, c.surface);
        xdg_surface_add_listener(c.xdgSurface, &kSurface, &c);
        c.toplevel = xdg_surface_get_toplevel(c.xdgSurface);
        xdg_toplevel_add_listener(c.toplevel, &kToplevel, &c);
        xdg_toplevel_set_app_id(c.toplevel, appId.c_str());
        xdg_toplevel_set_title(c.toplevel, appId.c_str());
        // xdg-shell wants a first commit without a buffer; it prompts the initial configure, and
        // SurfaceConfigure then attaches the first picture.
        wl_surface_commit(c.surface);
    }
    // As in Command, one trip fetches the configure and draws, the next has the drawn buffer
    // handled before "ready" is printed.
    Roundtrip(c);
    Roundtrip(c);
    std::cout << "ready" << std::endl;

    // The compositor's events (configures, pings) and the test's commands, as they come.
    std::string pending;
    for (;;) {
        // Listeners may have queued acks or pongs; without the flush they could sit in the buffer
        // while poll sleeps with no time limit.
        wl_display_flush(c.display);
        pollfd fds[2] = {{wl_display_get_fd(c.display), POLLIN, 0}, {0, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) break;
        if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) break;
        if ((fds[0].revents & POLLIN) != 0 && wl_display_dispatch(c.display) < 0) break;
        // A closed stdin counts as well: read then returns 0 and the loop ends, so the client does
        // not outlive a test that closes its pipe.
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            char chunk[256];
            const ssize_t got = read(0, chunk, sizeof chunk);
            if (got <= 0) break;
            pending.append(chunk, static_cast<std::size_t>(got));
            std::size_t end;
            bool go = true;
            // One read may hold several commands or part of one. From "fullscreen\nqu" the first
            // line runs and "qu" stays in pending until the rest arrives.
            while (go && (end = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                go = Command(c, line);
            }
            if (!go) break;
        }
    }
    // xdg-shell sets this order: the toplevel goes before its xdg_surface, that before the
    // wl_surface, and the wm base only once its surfaces are gone.
    if (c.toplevel != nullptr) xdg_toplevel_destroy(c.toplevel);
    if (c.xdgSurface != nullptr) xdg_surface_destroy(c.xdgSurface);
    if (c.surface != nullptr) wl_surface_destroy(c.surface);
    if (c.buffer != nullptr) wl_buffer_destroy(c.buffer);
    zwlr_virtual_pointer_v1_destroy(c.pointer);
    zwlr_virtual_pointer_manager_v1_destroy(c.pointers);
    if (c.wm != nullptr) xdg_wm_base_destroy(c.wm);
    if (c.seat != nullptr) wl_seat_destroy(c.seat);
    if (c.shm != nullptr) wl_shm_destroy(c.shm);
    if (c.compositor != nullptr) wl_compositor_destroy(c.compositor);
    wl_registry_destroy(c.registry);
    wl_display_disconnect(c.display);
    return 0;
}
