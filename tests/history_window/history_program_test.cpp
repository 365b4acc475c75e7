// The real program on the private X server: `ledgerix /history` opens the history window and
// ends when it is closed; "История…" in the settings window opens it too; both windows say
// their first frame when asked to.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <regex>
#include <sstream>
#include <thread>

#include "history_test_env.h"
#include "scratch.h"
#include "x_session.h"

namespace ledgerix {
namespace {

using testing::Child;
using testing::Clock;
using testing::kPatience;
using testing::Scratch;
using testing::VirtualDisplay;

// The middle of "История…" in the settings window.
constexpr int kHistoryButtonX = 388, kHistoryButtonY = 344;

class HistoryProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        display_ = testing::TestDisplay();
        if (display_ == nullptr) GTEST_SKIP() << "no Xvfb";
        ASSERT_TRUE(testing::SeedHistory(scratch_.HiveFile(), {}));
    }

    // The program with `args`, its stderr into a file of the scratch folder.
    std::unique_ptr<Child> Start(std::vector<std::string> args, const std::string& errors) {
        args.insert(args.begin(), LEDGERIX_EXE);
        const int fd = ::open((scratch_.Root() + "/" + errors).c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        auto child = std::make_unique<Child>(
            args,
            std::map<std::string, std::string>{
                {"DISPLAY", display_->name()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"WAYLAND_DISPLAY", ""},
                {"LEDGERIX_FIRST_FRAME", "1"},
                {"LEDGERIX_REGISTRY", scratch_.HiveFile()},
                {"LSAN_OPTIONS", "suppressions=" LEDGERIX_LSAN_SUPPRESSIONS}},
            fd, 2);
        ::close(fd);
        return child;
    }

    // The first visible window with this title, from any process; empty at the deadline.
    std::string WaitForTitled(const std::string& title) {
        const Clock::time_point deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline) {
            const std::string found =
                display_->Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"});
            if (!found.empty()) return found.substr(0, found.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    // Whether the file of stderr holds a line "first-frame-ms N", N a count of ms.
    bool SaysFirstFrame(const std::string& errors) {
        const Clock::time_point deadline = Clock::now() + kPatience;
        const std::regex line("(^|\n)first-frame-ms [0-9]+\n");
        while (Clock::now() < deadline) {
            const auto text = testing::ReadFile(scratch_.Root() + "/" + errors);
            if (text && std::regex_search(*text, line)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Where a window is on the screen: x, y, width, height.
    std::array<int, 4> Geometry(const std::string& window) {
        const std::string shell = display_->Xdotool({"getwindowgeometry", "--shell", window});
        std::array<int, 4> found{-1, -1, -1, -1};
        const char* names[] = {"X=", "Y=", "WIDTH=", "HEIGHT="};
        std::istringstream lines(shell);
        for (std::string line; std::getline(lines, line);) {
            for (std::size_t i = 0; i < 4; ++i) {
                if (line.rfind(names[i], 0) == 0)
                    found[i] = std::stoi(line.substr(std::strlen(names[i])));
            }
        }
        return found;
    }

    Scratch scratch_;
    VirtualDisplay* display_ = nullptr;
};

TEST_F(HistoryProgramTest, AFrameGivenOpensTheWindowBesideIt) {
    // As the settings window hands over its own, at the left of the 1024 × 768 screen.
    const auto program = Start({"/history", "--beside=0,0,300,700"}, "beside.err");
    const std::string window = WaitForTitled("Ledgerix: История");
    ASSERT_FALSE(window.empty()) << "no history window";
    const auto [x, y, width, height] = Geometry(window);
    EXPECT_GE(x, 300) << "the history window covers the frame it was given";
    EXPECT_LT(x, 300 + 20) << "not beside it";
    EXPECT_EQ(y, 0);
    EXPECT_LE(x + width, 1024);
    EXPECT_LE(y + height, 768);
    ASSERT_TRUE(display_->AskToClose(window));
    EXPECT_TRUE(program->WaitForExit(Clock::now() + kPatience).has_value());
}

TEST_F(HistoryProgramTest, SlashHistoryOpensTheWindowAndEndsWhenItIsClosed) {
    const auto program = Start({"/history"}, "history.err");
    const std::string window = WaitForTitled("Ledgerix: История");
    ASSERT_FALSE(window.empty()) << "no history window";
    EXPECT_TRUE(SaysFirstFrame("history.err"));
    ASSERT_TRUE(display_->AskToClose(window));
    const std::optional<int> status = program->WaitForExit(Clock::now() + kPatience);
    ASSERT_TRUE(status.has_value()) << "the program did not end when its window was closed";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST_F(HistoryProgramTest, TheSettingsWindowsButtonOpensTheHistoryAsAProgramOfItsOwn) {
    const auto settings = Start({}, "settings.err");
    const std::string window = WaitForTitled("Ledgerix: Настройки");
    ASSERT_FALSE(window.empty()) << "no settings window";
    EXPECT_TRUE(SaysFirstFrame("settings.err"));
    display_->Click(window, kHistoryButtonX, kHistoryButtonY);
    const std::string history = WaitForTitled("Ledgerix: История");
    ASSERT_FALSE(history.empty()) << "no history window after the click";
    const std::string pid = display_->Xdotool({"getwindowpid", history});
    EXPECT_NE(pid, std::to_string(settings->pid()));
    // It was told where the settings window is, to open beside it where the screen allows.
    const auto [x, y, width, height] = Geometry(window);
    const std::string beside = "--beside=" + std::to_string(x) + "," + std::to_string(y) + "," +
                               std::to_string(width) + "," + std::to_string(height);
    std::string arguments = testing::ReadFile("/proc/" + pid + "/cmdline").value_or("");
    std::replace(arguments.begin(), arguments.end(), '\0', ' ');
    EXPECT_NE(arguments.find(" /history " + beside), std::string::npos) << arguments;
    // The settings window is still there, as it was.
    EXPECT_EQ(display_->VisibleWindows(settings->pid()).size(), 1u);
    ASSERT_TRUE(display_->AskToClose(history));
    // The history program was started detached: not ours to reap; wait until its window goes.
    const Clock::time_point deadline = Clock::now() + kPatience;
    bool gone = false;
    while (!gone && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gone =
            display_->Xdotool({"search", "--onlyvisible", "--name", "^Ledgerix: История$"}).empty();
    }
    EXPECT_TRUE(gone) << "the history window did not close";
    EXPECT_TRUE(settings->Running());
}

}  // namespace
}  // namespace ledgerix
