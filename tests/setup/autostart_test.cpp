// The autostart shortcut: which file gets the service command line, its exact bytes, and
// every case in which nothing at all may change.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "platform/fakes/fake_platform.h"
#include "registry/hive.h"
#include "scratch.h"
#include "store/autostart.h"

namespace ledgerix {
namespace {

namespace fs = std::filesystem;
using registry::ValueType;
using testing::kShellFoldersKey;
using testing::ReadFile;
using testing::Scratch;

// Public members: the refusal table's steps arrange the scratch folder through them.
class AutoStartTest : public ::testing::Test {
  public:
    // Makes the StartUp folder but neither a shortcut nor a registry value; the tests add those as
    // they need them. The program's path has a blank in it, which must end up inside the quotes.
    AutoStartTest() {
        startUp_ = scratch_.MakeFolder("Windows/StartUp");
        platform_.files.executablePath = "/Program Files/Monitor/app.exe";
    }
    // One case moves the process into the scratch folder. This body runs before the members are
    // destroyed, so the process has left that folder by the time Scratch removes it.
    ~AutoStartTest() override { fs::current_path(workingFolder_); }

    void PointStartupAt(const std::string& folder, ValueType type = ValueType::Sz) {
        scratch_.SetText(kShellFoldersKey, "StartUp", Utf16(folder), type);
    }
    std::string Shortcut() const { return startUp_ + "/ledgerixservice.lnk"; }
    std::u16string Utf16(const std::string& text) const {
        return platform_.services.codePage->ToUtf16(text);
    }

    // Taken while the fixture is built, before a test can change the working folder.
    const fs::path workingFolder_ = fs::current_path();
    // WriteAutoStart is handed no hive path. Scratch points LEDGERIX_REGISTRY at its own hive for
    // as long as the fixture lives.
    Scratch scratch_;
    fakes::FakePlatform platform_;
    std::string startUp_;
};

// --- The shortcut is rewritten -------------------------------------------------------------

struct WriteCase {
    // Also becomes the last part of the test's name, so it must be unique in the suite and hold
    // only letters, digits and underscores.
    const char* name;
    std::string executable;
    // The file is made even when this is empty, because a shortcut that does not exist is not
    // created by the call.
    std::string oldContent;
    std::string expected;
};
// GoogleTest finds this by argument lookup when it prints a parameter. Without it a report would
// show the struct as raw bytes.
void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

class AutoStartWriteTest : public AutoStartTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(AutoStartWriteTest, ReplacesTheWholeFileWithTheServiceLine) {
    const WriteCase& c = GetParam();
    platform_.files.executablePath = c.executable;
    scratch_.WriteFile("Windows/StartUp/ledgerixservice.lnk", c.oldContent);
    PointStartupAt(startUp_);

    WriteAutoStart(platform_.services, store::AtHive(registry::HivePath()));

    EXPECT_EQ(ReadFile(Shortcut()), c.expected);
    EXPECT_EQ(scratch_.OpenDescriptors(), std::vector<std::string>{});
}

// The path has 5 + 180 + 9 = 194 characters. With three bytes before it and twelve after it, the
// whole line comes to 209.
const std::string kLongPath = "/opt/" + std::string(180, 'x') + "/ledgerix";

INSTANTIATE_TEST_SUITE_P(
    Lines, AutoStartWriteTest,
    ::testing::Values(
        // 45 bytes: 0 # " <30> " blank /service CR LF; the blank in the path stays inside.
        WriteCase{"EmptyShortcut", "/Program Files/Monitor/app.exe", "",
                  "0#\"/Program Files/Monitor/app.exe\" /service\r\n"},
        // Longer old content: nothing of it may survive past the new line's end.
        WriteCase{"LongerOldLine", "/usr/bin/ledgerix",
                  "57#\"/some/where/else/entirely/other-program.exe\" -x -y -z\r\nsecond line\r\n",
                  "0#\"/usr/bin/ledgerix\" /service\r\n"},
        // The count stays 0 however long the path.
        WriteCase{"LongPath", kLongPath, "old", "0#\"" + kLongPath + "\" /service\r\n"},
        // The path's bytes as the locale gives them (UTF-8 here).
        WriteCase{"CyrillicPath", "/opt/Учёт денег/ledgerix", "0#\"/old\"\r\n",
                  "0#\"/opt/\xD0\xA3\xD1\x87\xD1\x91\xD1\x82 "
                  "\xD0\xB4\xD0\xB5\xD0\xBD\xD0\xB5\xD0\xB3/ledgerix\" /service\r\n"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST_F(AutoStartTest, TheExampleLineIsFortyFiveBytes) {
    scratch_.WriteFile("Windows/StartUp/ledgerixservice.lnk", "");
    PointStartupAt(startUp_);

    WriteAutoStart(platform_.services, store::AtHive(registry::HivePath()));

    const std::optional<std::string> content = ReadFile(Shortcut());
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->size(), 45u);
    EXPECT_EQ(content->front(), '0');
    EXPECT_EQ(content->substr(content->size() - 2), "\r\n");
}

TEST_F(AutoStartTest, ExpandableFolderIsUsedAsStored) {
    // A folder literally named "$HOME": expanding it would look in the real home instead.
    const std::string literal = scratch_.MakeFolder("$HOME");
    scratch_.WriteFile("$HOME/ledgerixservice.lnk", "old");
    PointStartupAt(literal, ValueType::ExpandSz);

    WriteAutoStart(platform_.services, store::AtHive(registry::HivePath()));

    EXPECT_EQ(ReadFile(literal + "/ledgerixservice.lnk"),
              "0#\"/Program Files/Monitor/app.exe\" /service\r\n");
}

TEST_F(AutoStartTest, ALinkToAShortcutRewritesItsTarget) {
    const std::string target = scratch_.WriteFile("elsewhere/real.lnk", "old");
    fs::create_symlink(target, Shortcut());
    PointStartupAt(startUp_);

    WriteAutoStart(platform_.services, store::AtHive(registry::HivePath()));

    EXPECT_TRUE(fs::is_symlink(Shortcut()));
    EXPECT_EQ(ReadFile(target), "0#\"/Program Files/Monitor/app.exe\" /service\r\n");
}

TEST_F(AutoStartTest, KeepsTheFilesModeAndIdentity) {
    const std::string shortcut = scratch_.WriteFile("Windows/StartUp/ledgerixservice.lnk", "old");
    ASSERT_EQ(::chmod(shortcut.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(shortcut.c_str(), &before), 0);
    PointStartupAt(startUp_);

    WriteAutoStart(platform_.services, store::AtHive(registry::HivePath()));

    struct stat after {};
    ASSERT_EQ(::stat(shortcut.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(shortcut), "0#\"/Program Files/Monitor/app.exe\" /service\r\n");
}

// --- Nothing changes ---------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    // Prepares the scratch folder and the hive; the StartUp folder and an old shortcut
    // "Windows/StartUp/ledgerixservice.lnk" holding "old" exist unless it says otherwise.
    std::function<void(AutoStartTest&)> arrange;
};
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class AutoStartRefusalTest : public AutoStartTest,
                             public ::testing::WithParamInterface<RefusalCase> {
  public:
    void PointAt(const std::string& folder, ValueType type = ValueType::Sz) {
        PointStartupAt(folder, type);
    }
    fakes::FakePlatform& Platform() { return platform_; }
};

TEST_P(AutoStartRefusalTest, LeavesEveryFileAndTheHiveAsTheyWere) {
    scratch_.WriteFile("Windows/StartUp/ledgerixservice.lnk", "old");
    GetParam().arrange(*this);
    const auto before = scratch_.Picture();
    const bool keyBefore = scratch_.KeyExists(kShellFoldersKey);

    WriteAutoStart(platform_.services, store::AtHive(registry::HivePath()));

    EXPECT_EQ(scratch_.Picture(), before);
    EXPECT_EQ(scratch_.KeyExists(kShellFoldersKey), keyBefore);
    EXPECT_EQ(scratch_.OpenDescriptors(), std::vector<std::string>{});
}

using Fixture = AutoStartTest;

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoStartRefusalTest,
    ::testing::Values(
        RefusalCase{"NoHive", [](Fixture&) {}},
        // The right folder, one key too high.
        RefusalCase{"NoKey",
                    [](Fixture& f) {
                        f.scratch_.SetText("System\\Explorer", "StartUp", f.Utf16(f.startUp_));
                    }},
        RefusalCase{"NoValue",
                    [](Fixture& f) {
                        f.scratch_.SetText(kShellFoldersKey, "Desktop", f.Utf16(f.startUp_));
                    }},
        RefusalCase{"EmptyValue",
                    [](Fixture& f) { f.scratch_.SetText(kShellFoldersKey, "StartUp", u""); }},
        RefusalCase{"DwordValue",
                    [](Fixture& f) { f.scratch_.SetDword(kShellFoldersKey, "StartUp", 0x2F); }},
        // The right bytes under a type that is not text.
        RefusalCase{"BinaryValueHoldingTheFolder",
                    [](Fixture& f) {
                        f.scratch_.SetValue(kShellFoldersKey, "StartUp", ValueType::Binary,
                                            registry::EncodeSz(f.Utf16(f.startUp_)));
                    }},
        RefusalCase{"TextOfOddSize",
                    [](Fixture& f) {
                        std::vector<std::uint8_t> data = registry::EncodeSz(f.Utf16(f.startUp_));
                        data.pop_back();
                        f.scratch_.SetValue(kShellFoldersKey, "StartUp", ValueType::Sz, data);
                    }},
        RefusalCase{"NoShortcut",
                    [](Fixture& f) {
                        fs::remove(f.Shortcut());
                        f.PointStartupAt(f.startUp_);
                    }},
        RefusalCase{"FolderOfThatName",
                    [](Fixture& f) {
                        fs::remove(f.Shortcut());
                        fs::create_directory(f.Shortcut());
                        f.PointStartupAt(f.startUp_);
                    }},
        // Opening with creation would make the missing target appear.
        RefusalCase{"LinkToNothing",
                    [](Fixture& f) {
                        fs::remove(f.Shortcut());
                        fs::create_symlink(f.scratch_.Root() + "/missing.lnk", f.Shortcut());
                        f.PointStartupAt(f.startUp_);
                    }},
        // Opening it for writing would wait for a reader for ever.
        RefusalCase{"PipeOfThatName",
                    [](Fixture& f) {
                        fs::remove(f.Shortcut());
                        ASSERT_EQ(::mkfifo(f.Shortcut().c_str(), 0600), 0);
                        f.PointStartupAt(f.startUp_);
                    }},
        RefusalCase{"FolderMissing",
                    [](Fixture& f) { f.PointStartupAt(f.scratch_.Root() + "/Windows/Gone"); }},
        // Cut short at the NUL, the path would name the other file.
        RefusalCase{"NulInsideTheFolder",
                    [](Fixture& f) {
                        const std::string victim = f.scratch_.WriteFile("victim.txt", "keep me");
                        f.PointStartupAt(victim + std::string(1, '\0') + "/Windows/StartUp");
                    }},
        // From the scratch folder, the relative name would reach the shortcut.
        RefusalCase{"RelativeFolder",
                    [](Fixture& f) {
                        fs::current_path(f.scratch_.Root());
                        f.PointStartupAt("Windows/StartUp");
                    }},
        RefusalCase{"NoExecutablePath",
                    [](Fixture& f) {
                        f.platform_.files.executablePath = "";
                        f.PointStartupAt(f.startUp_);
                    }}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ledgerix
