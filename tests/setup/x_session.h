#pragma once

// A virtual X server of the test's own and the means to use the real program on it as a
// person would: start it, find its windows, click, type, close a window the way a window
// manager does.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ledgerix::testing {

using Clock = std::chrono::steady_clock;
// How long a step may take on a busy machine before the test gives up on it. Nothing is
// measured against it: it only keeps a broken program from holding the suite for ever.
inline constexpr std::chrono::seconds kPatience{60};

// A program started in the background; killed on destruction when still running.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          int passFd = -1, int asFd = -1);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool Running();
    // The wait status once it has ended; none when it is still running at the deadline.
    std::optional<int> WaitForExit(Clock::time_point deadline);

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct ToolResult {
    int status = -1;  // wait status
    std::string out;
};
// Runs a program to its end with the given environment changes; its standard output.
ToolResult RunTool(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& env);

// Xvfb on a free display number, for the life of the object.
class VirtualDisplay {
  public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }  // ":N"

    // xdotool on this display; its output without the last line end.
    std::string Xdotool(const std::vector<std::string>& args) const;
    // The mapped windows of a process, in creation order.
    std::vector<std::string> VisibleWindows(pid_t pid) const;
    std::string WindowName(const std::string& window) const;
    // Width and height of a window.
    std::pair<int, int> WindowSize(const std::string& window) const;
    // Gives a window the keyboard and waits until the server says it has it.
    bool Focus(const std::string& window) const;
    void Click(const std::string& window, int x, int y) const;
    void Type(const std::string& text) const;
    void Key(const std::string& keys) const;
    // What a window manager sends when the user closes a window: WM_DELETE_WINDOW.
    bool AskToClose(const std::string& window) const;

  private:
    std::unique_ptr<Child> server_;
    std::string name_;
};

}  // namespace ledgerix::testing
