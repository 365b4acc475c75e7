/*
 * Starts programs as child processes and gives a test a private X server on which to use them.
 * VirtualDisplay launches Xvfb through Child, learns the display number over a pipe, and turns its
 * window, mouse and keyboard calls into short xdotool runs through RunTool, which collects their
 * output. Closing a window goes through Xlib instead. Callers check ok() first, take a window id
 * from VisibleWindows, and call Focus before Type or Key, because those two name no window.
 */
#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <thread>

// Xlib last: its macros (None, Status, ...) must not reach anything above.
#include <X11/Xlib.h>

namespace ledgerix::testing {

namespace {

constexpr auto kStep = std::chrono::milliseconds(100);
constexpr int kDisplayFd = 9;  // where Xvfb writes the number of the display it took

// Must run in a forked child, as it changes the environment and never returns. An empty value
// removes the variable instead of setting it to nothing. A failed exec ends in _exit, which skips
// the exit handlers and unflushed stdio buffers copied from the parent.
[[noreturn]] void ExecInChild(const std::vector<std::string>& argv,
                              const std::map<std::string, std::string>& env) {
    for (const auto& [name, value] : env) {
        if (value.empty()) {
            ::unsetenv(name.c_str());
        } else {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             int passFd, int asFd) {
    pid_ = ::fork();
    if (pid_ == 0) {
        // dup2 leaves close-on-exec off on the copy, so asFd survives the exec while the O_CLOEXEC
        // pipe ends do not.
        if (passFd >= 0 && ::dup2(passFd, asFd) < 0) ::_exit(126);
        ExecInChild(argv, env);
    }
}

Child::~Child() {
    if (pid_ > 0 && Running()) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

bool Child::Running() {
    // Once reaped, the pid must not be waited for again, so the stored status answers from then
    // on.
    if (status_ || pid_ <= 0) return false;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) status_ = status;
    return done == 0;
}

// Running() is asked before the clock, so even a deadline already past gets one check and an ended
// program still yields its status.
std::optional<int> Child::WaitForExit(Clock::time_point deadline) {
    while (Running()) {
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(kStep);
    }
    return status_;
}

ToolResult RunTool(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& env) {
    ToolResult result;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ExecInChild(argv, env);
    }
    ::close(out[1]);
    char buffer[4096];
    // Output is drained to end of file before waitpid: a child that filled the pipe would block
    // and never exit.
    for (;;) {
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got > 0) {
            result.out.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(out[0]);
    if (pid > 0) ::waitpid(pid, &result.status, 0);
    return result;
}

VirtualDisplay::VirtualDisplay() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp"},
        std::map<std::string, std::string>{}, fds[1], kDisplayFd);
    ::close(fds[1]);
    // The number arrives once the server takes connections; end of file means it died.
    std::string number;
    const Clock::time_point deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
        pollfd wait{fds[0], POLLIN, 0};
        // A timeout or an interrupted poll leads back to the deadline check.
        if (::poll(&wait, 1, static_cast<int>(kStep.count())) <= 0) continue;
        char c = 0;
        if (::read(fds[0], &c, 1) != 1) break;
        // The name is set only at the line end, so a partial number is never used: "99" and a
        // newline give ":99". On an early end of file name_ stays empty and ok() is false.
        if (c == '\n') {
            name_ = ":" + number;
            break;
        }
        number += c;
    }
    ::close(fds[0]);
}

VirtualDisplay::~VirtualDisplay() = default;

std::string VirtualDisplay::Xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The exit status is dropped, so callers see a failed run only as the text it printed,
    // possibly none.
    return Trimmed(RunTool(argv, {{"DISPLAY", name_}}).out);
}

std::vector<std::string> VirtualDisplay::VisibleWindows(pid_t pid) const {
    std::istringstream lines(Xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}));
    std::vector<std::string> windows;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) windows.push_back(line);
    }
    return windows;
}

std::string VirtualDisplay::WindowName(const std::string& window) const {
    return Xdotool({"getwindowname", window});
}

std::pair<int, int> VirtualDisplay::WindowSize(const std::string& window) const {
    std::istringstream lines(Xdotool({"getwindowgeometry", "--shell", window}));
    int width = 0;
    int height = 0;
    for (std::string line; std::getline(lines, line);) {
        // "WIDTH=800" matches at position 0 and leaves "800" after its 6 characters. A side that
        // is not reported stays 0.
        if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
    }
    return {width, height};
}

bool VirtualDisplay::Focus(const std::string& window) const {
    const Clock::time_point deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
        Xdotool({"windowfocus", window});
        // Compared as text, so window must be in the decimal form xdotool prints.
        if (Xdotool({"getwindowfocus"}) == window) return true;
        std::this_thread::sleep_for(kStep);
    }
    return false;
}

void VirtualDisplay::Click(const std::string& window, int x, int y) const {
    Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

void VirtualDisplay::Type(const std::string& text) const {
    Xdotool({"type", "--delay", "20", text});
}

void VirtualDisplay::Key(const std::string& keys) const {
    Xdotool({"key", keys});
}

bool VirtualDisplay::AskToClose(const std::string& window) const {
    Display* display = XOpenDisplay(name_.c_str());
    if (display == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib take the data from the long array, l[0] and l[1].
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // Success means that the event could be sent, not that the program obeyed; its end has to be
    // awaited separately.
    const bool sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event) != 0;
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

}  // namespace ledgerix::testing
