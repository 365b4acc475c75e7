// The real program in setup mode on a virtual X server, used as a person uses it: the
// mouse on "Найти ...", a path typed into the file dialog and Enter, a budget typed into its
// field, a click on "Сохранить настройки" or the window closed. What counts is what the
// hive and the StartUp folder hold afterwards, and the exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <thread>

#include "registry/hive.h"
#include "scratch.h"
#include "x_session.h"

namespace ledgerix {
namespace {

namespace fs = std::filesystem;
using registry::ValueType;
using testing::Child;
using testing::Clock;
using testing::kPatience;
using testing::kSettingsKey;
using testing::kShellFoldersKey;
using testing::ReadFile;
using testing::Scratch;
using testing::VirtualDisplay;

// Places in the settings window (its own coordinates).
constexpr int kBrowseX = 388, kBrowseY = 64;  // middle of "Найти ..."
constexpr int kBudgetX = 60, kBudgetY = 236;  // the number in the budget field
constexpr int kSaveInsetFromBottom = 8;  // "Сохранить настройки" runs along the bottom

class SetupWindowEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(display_.ok()) << "Xvfb did not start (scripts/install-deps test)";
        ASSERT_FALSE(display_.Xdotool({"version"}).empty())
            << "xdotool is missing (scripts/install-deps test)";
        startUp_ = scratch_.MakeFolder("Windows/StartUp");
        scratch_.WriteFile("Windows/StartUp/ledgerixservice.lnk", "0#\"/old/ledgerix\"\r\n");
        scratch_.SetText(kShellFoldersKey, "StartUp", Utf16(startUp_));
        scratch_.SetText(kSettingsKey, "logpath", u"/old/kam.log");
        scratch_.SetDword(kSettingsKey, "rubday", 42);
    }

    // The program with no argument, on our display, with the hive of the scratch folder.
    void Start() {
        program_ = std::make_unique<Child>(
            std::vector<std::string>{LEDGERIX_EXE},
            std::map<std::string, std::string>{
                {"DISPLAY", display_.name()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"WAYLAND_DISPLAY", ""},
                {"LEDGERIX_REGISTRY", scratch_.HiveFile()},
                // A sanitized build: what the system libraries keep until the end is theirs.
                {"LSAN_OPTIONS", "suppressions=" LEDGERIX_LSAN_SUPPRESSIONS}});
        window_ = WaitForWindows(1).at(0);
        ASSERT_EQ(display_.WindowName(window_), "Ledgerix: Настройки");
    }

    // Waits until the program shows exactly `count` windows; their ids.
    std::vector<std::string> WaitForWindows(std::size_t count) {
        const Clock::time_point deadline = Clock::now() + kPatience;
        std::vector<std::string> windows;
        while (Clock::now() < deadline && program_->Running()) {
            windows = display_.VisibleWindows(program_->pid());
            if (windows.size() == count) return windows;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "expected " << count << " window(s), the program shows " << windows.size()
                      << (program_->Running() ? "" : " and has ended");
        return std::vector<std::string>(count);
    }

    // The exit status; -1 when it did not end normally in time.
    int ExitStatus() {
        const std::optional<int> status = program_->WaitForExit(Clock::now() + kPatience);
        if (!status) return -1;
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }

    static std::u16string Utf16(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

    Scratch scratch_;
    VirtualDisplay display_;
    std::unique_ptr<Child> program_;
    std::string window_;
    std::string startUp_;
};

TEST_F(SetupWindowEndToEnd, ChooseTheLogSetTheBudgetAndSave) {
    const std::string log = scratch_.WriteFile("KAM/dialer.log", "");
    ASSERT_NO_FATAL_FAILURE(Start());

    ASSERT_TRUE(display_.Focus(window_));
    display_.Click(window_, kBrowseX, kBrowseY);
    const std::string dialog = WaitForWindows(2).at(1);
    ASSERT_TRUE(display_.Focus(dialog));
    display_.Type(log);
    display_.Key("Return");
    // The dialog goes, and nothing of it stays on the screen.
    WaitForWindows(1);

    ASSERT_TRUE(display_.Focus(window_));
    display_.Click(window_, kBudgetX, kBudgetY);
    display_.Key("ctrl+a");
    display_.Type("150");
    const auto [width, height] = display_.WindowSize(window_);
    display_.Click(window_, width / 2, height - kSaveInsetFromBottom);

    EXPECT_EQ(ExitStatus(), 0);
    EXPECT_EQ(scratch_.Value(kSettingsKey, "logpath"),
              (registry::Value{ValueType::Sz, registry::EncodeSz(Utf16(log))}));
    EXPECT_EQ(scratch_.Value(kSettingsKey, "rubday"),
              (registry::Value{ValueType::Dword, registry::EncodeDword(150)}));
    EXPECT_EQ(ReadFile(startUp_ + "/ledgerixservice.lnk"),
              "0#\"" + fs::canonical(LEDGERIX_EXE).string() + "\" /service\r\n");
}

TEST_F(SetupWindowEndToEnd, ClosingTheWindowStoresNothing) {
    const auto before = scratch_.Picture();
    ASSERT_NO_FATAL_FAILURE(Start());
    // Something to lose: a budget typed but not saved.
    ASSERT_TRUE(display_.Focus(window_));
    display_.Click(window_, kBudgetX, kBudgetY);
    display_.Key("ctrl+a");
    display_.Type("7");

    ASSERT_TRUE(display_.AskToClose(window_));

    EXPECT_EQ(ExitStatus(), 0);
    EXPECT_EQ(scratch_.Picture(), before);
}

}  // namespace
}  // namespace ledgerix
