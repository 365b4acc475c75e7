// ledgerix-startup run as the login runs it, against StartUp folders in a temporary folder.
// The shortcuts point at a stand-in program that leaves a marker file telling how it was
// started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "registry/hive.h"
#include "tool_process.h"

namespace ledgerix::testing {
namespace {

namespace fs = std::filesystem;
using registry::Hive;
using registry::Value;
using registry::ValueType;

// Runs the startup runner as a child process against a temporary hive and StartUp folder, then
// checks its exit status, its messages, its log and the marker files left by the programs it
// started. A test stores the StartUp value in the hive, or leaves it out to get a first run, and
// writes shortcuts into the folder. Run hands the paths to the child through environment
// variables. Started programs may still be working when Run returns, so their results are waited
// for.
constexpr const char* kShellFolders = "System\\Explorer\\Shell Folders";

// Sets the mode to owner-only rwx after copying, so the copy can be executed whatever mode the
// source had. An existing target is overwritten.
void CopyProgram(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all);
}

// A final newline adds no empty entry: "a\nb\n" and "a\nb" both give two lines, and empty text
// gives none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // When no newline is left, end is npos and the oversized count is clipped by substr to the
        // rest of the text.
        lines.push_back(text.substr(start, end - start));
        // Must come before the next line: npos + 1 wraps to 0, and the loop would start over
        // without end.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

class StartupRunner : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder_);
        // The runner refuses a folder that its group or others may write, which a loose umask
        // could otherwise produce here.
        fs::permissions(folder_, fs::perms::owner_all);
        // Has to exist even when nothing is started, because fs::is_empty throws on a missing
        // path.
        fs::create_directories(markers_);
    }

    void SetStartup(const Value& value) {
        const auto hive = Hive::Open(hive_, Hive::Mode::Write);
        ASSERT_TRUE(hive);
        ASSERT_TRUE(hive->CreateKey(kShellFolders));
        const auto key = hive->OpenKey(kShellFolders);
        ASSERT_TRUE(key);
        ASSERT_TRUE(hive->SetValue(*key, "StartUp", value.type, value.data));
    }
    void SetStartup(const std::u16string& folder) {
        SetStartup(Value{ValueType::Sz, registry::EncodeSz(folder)});
    }
    void UseFolder() { SetStartup(fs::path(folder_).u16string()); }

    std::optional<Value> StartupValue() {
        const auto hive = Hive::Open(hive_, Hive::Mode::Read);
        if (!hive) return std::nullopt;
        const auto key = hive->OpenKey(kShellFolders);
        if (!key) return std::nullopt;
        return hive->QueryValue(*key, "StartUp");
    }

    // The name includes its extension and the content is passed on as given, line ending included,
    // so tests can use odd names and malformed commands.
    void Shortcut(const std::string& name, const std::string& content) {
        WriteFile(folder_ + "/" + name, content);
    }

    ProcessResult Run(const std::vector<std::string>& args = {},
                      const std::string& runner = LEDGERIX_STARTUP_EXE,
                      const std::map<std::string, std::string>& more = {}) {
        // The hive, config, state and home paths all lie below dir_, which keeps the runner away
        // from the real settings of whoever runs the tests. The pathbin folder comes first in PATH
        // for the test of bare program names.
        std::map<std::string, std::string> env{{"LEDGERIX_REGISTRY", hive_},
                                               {"XDG_CONFIG_HOME", config_},
                                               {"XDG_STATE_HOME", dir_ / "state"},
                                               {"HOME", dir_ / "home"},
                                               {"PATH", dir_ / "pathbin" + ":/usr/bin:/bin"},
                                               {"LEDGERIX_TEST_MARKER_DIR", markers_}};
        // Applied after the base set, so a test can replace a variable such as XDG_STATE_HOME for
        // a single run.
        for (const auto& [name, value] : more) env[name] = value;
        return RunProgram(runner, args, env);
    }

    // Waits for the marker, then splits it into the program's arguments, its own name first,
    // followed by facts such as session=own. A missing marker is recorded as a failure and gives
    // an empty list, so a caller's at(0) throws instead of reading out of bounds.
    std::vector<std::string> Marker(const std::string& name) {
        const auto content = WaitForFile(markers_ + "/" + name);
        if (!content) {
            ADD_FAILURE() << "no marker " << name;
            return {};
        }
        return Lines(*content);
    }

    // Must stay the first member: members are initialised in order of declaration, and the paths
    // below are built from this one.
    TempDir dir_;
    std::string folder_ = dir_ / "StartUp";
    std::string markers_ = dir_ / "markers";
    std::string hive_ = dir_ / "registry.db";
    std::string config_ = dir_ / "config";
    std::string marker_ = LEDGERIX_MARKER_EXE;
};

// A shell would expand $HOME and the backquotes, and would split the command at ";" and "|". Here
// they must arrive as plain text, while the quotes are removed and "two words" stays one argument.
TEST_F(StartupRunner, StartsAShortcutInItsOwnSessionWithoutAShell) {
    UseFolder();
    Shortcut("ledgerixservice.lnk",
             "0#\"" + marker_ + "\" good \"two words\" $HOME;id `id` a|b\r\n");
    const auto result = Run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Marker("good"),
              (std::vector<std::string>{marker_, "good", "two words", "$HOME;id", "`id`", "a|b",
                                        "session=own", "stdin=null"}));
}

TEST_F(StartupRunner, FindsProgramsWithBlanksInTheirPathAndBareNamesOnPath) {
    UseFolder();
    const std::string blanks = dir_ / "my apps/marker prog";
    CopyProgram(marker_, blanks);
    // Run puts this folder first in PATH, so the bare name in b.lnk can be found.
    CopyProgram(marker_, dir_ / "pathbin/ledgerix-test-marker");
    Shortcut("a.lnk", "0#\"" + blanks + "\" blanks\r\n");
    Shortcut("b.lnk", "9#ledgerix-test-marker onpath");
    const auto result = Run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Marker("blanks").at(0), blanks);
    // The program gets its name as the shortcut wrote it, the way a shell would give it.
    EXPECT_EQ(Marker("onpath").at(0), "ledgerix-test-marker");
}

// A skipped shortcut turns the exit status to 1 but does not stop the run. The good one sorts
// last, so its marker shows that the runner got past the eight bad ones.
TEST_F(StartupRunner, SkipsEachUnusableShortcutWithOneLineAndStartsTheRest) {
    UseFolder();
    WriteFile(dir_ / "plain-file", "#!/bin/sh\n");
    // Without an execute bit the file exists but cannot be run, so the f- row fails for that
    // reason and not because it is missing.
    fs::permissions(dir_ / "plain-file", fs::perms::owner_read | fs::perms::owner_write);
    Shortcut("a-no-hash.lnk", marker_ + " nohash\r\n");
    Shortcut("b-unbalanced.lnk", "0#\"" + marker_ + " unbalanced\r\n");
    Shortcut("c-empty.lnk", "0#\r\n");
    Shortcut("d-missing.lnk", "0#\"" + (dir_ / "no such program") + "\" missing\r\n");
    // A relative path with a slash is refused, whereas the bare name in h-unknown.lnk is a PATH
    // lookup that finds nothing.
    Shortcut("e-relative.lnk", "0#bin/marker relative\r\n");
    Shortcut("f-not-executable.lnk", "0#" + (dir_ / "plain-file") + " notexec\r\n");
    // A directory can carry the extension too, and it must be reported like the others, not passed
    // over.
    fs::create_directory(folder_ + "/g-folder.lnk");
    Shortcut("h-unknown.lnk", "0#no-such-program-anywhere x\r\n");
    Shortcut("z-good.lnk", "0#\"" + marker_ + "\" survivor\r\n");
    const auto result = Run();
    EXPECT_EQ(result.status, 1);
    const auto lines = Lines(result.err);
    const std::vector<std::string> skipped = {
        "a-no-hash.lnk",  "b-unbalanced.lnk",     "c-empty.lnk",  "d-missing.lnk",
        "e-relative.lnk", "f-not-executable.lnk", "g-folder.lnk", "h-unknown.lnk"};
    // Stops the test on a wrong count, because the loop below indexes lines by the positions in
    // skipped. The a- to h- prefixes fix the order in which the messages are expected.
    ASSERT_EQ(lines.size(), skipped.size()) << result.err;
    for (std::size_t i = 0; i < skipped.size(); ++i) {
        // With position 0, rfind can match only at the start, so this is a prefix test. The reason
        // after the colon is left open.
        EXPECT_EQ(
            lines[i].rfind("ledgerix-startup: skipped " + folder_ + "/" + skipped[i] + ": ", 0), 0u)
            << lines[i];
    }
    EXPECT_EQ(Marker("survivor").at(1), "survivor");
}

// The extension must come last and have a name before it, so "x.lnk.bak" and ".lnk" are out, but
// its case does not matter. Other files are passed over in silence with status 0, unlike an
// unusable .lnk file, which costs a message and status 1.
TEST_F(StartupRunner, RunsOnlyLnkFiles) {
    UseFolder();
    for (const char* name : {"notes.txt", "x.lnk.bak", "lnk", ".lnk", "xlnk"}) {
        Shortcut(name, "0#\"" + marker_ + "\" " + name + "\r\n");
    }
    Shortcut("UPPER.LNK", "0#\"" + marker_ + "\" upper\r\n");
    const auto listed = Run({"--dry-run"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Comparing the whole output also shows that none of the five other names is listed.
    EXPECT_EQ(listed.out, "UPPER.LNK: " + marker_ + " upper\n");
    const auto result = Run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Marker("upper").at(1), "upper");
}

// An empty folder is a normal state, as after the last shortcut is removed, so it gives status 0
// and no output. The stored value keeps the first-run setup from adding a shortcut.
TEST_F(StartupRunner, AnEmptyFolderStartsNothing) {
    UseFolder();
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"-n"}}) {
        const auto result = Run(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
    EXPECT_TRUE(fs::is_empty(markers_));
}

TEST_F(StartupRunner, FirstRunSetsUpTheFolderOnceAndNeverBringsBackARemovedShortcut) {
    const std::string bin = dir_ / "install/bin";
    CopyProgram(LEDGERIX_STARTUP_EXE, bin + "/ledgerix-startup");
    CopyProgram(marker_, bin + "/ledgerix");
    const std::string expectedFolder = config_ + "/ledgerix/StartUp";
    const std::string shortcut = expectedFolder + "/ledgerixservice.lnk";

    // A dry run tells and changes nothing.
    const auto dry = Run({"--dry-run"}, bin + "/ledgerix-startup");
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find(shortcut), std::string::npos) << dry.out;
    EXPECT_FALSE(Exists(hive_));
    EXPECT_FALSE(Exists(expectedFolder));

    const auto first = Run({}, bin + "/ledgerix-startup");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(StartupValue(),
              (Value{ValueType::Sz, registry::EncodeSz(fs::path(expectedFolder).u16string())}));
    EXPECT_EQ(fs::status(expectedFolder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(ReadFile(shortcut), "0#\"" + bin + "/ledgerix\" /service\r\n");
    const auto started = Marker("_service");
    EXPECT_EQ(started.at(0), bin + "/ledgerix");
    EXPECT_EQ(started.at(1), "/service");

    // The user turns autostart off by removing the shortcut: it stays removed.
    fs::remove(shortcut);
    fs::remove(markers_ + "/_service");
    const auto second = Run({}, bin + "/ledgerix-startup");
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_FALSE(Exists(shortcut));
    EXPECT_TRUE(fs::is_empty(expectedFolder));
    EXPECT_EQ(StartupValue(),
              (Value{ValueType::Sz, registry::EncodeSz(fs::path(expectedFolder).u16string())}));
}

// The hive value is missing but the folder and shortcut exist, so setup may add only what is
// lacking. The argument "mine" tells this shortcut from the default one, which would pass
// /service.
TEST_F(StartupRunner, FirstRunKeepsAShortcutThatIsAlreadyThere) {
    const std::string bin = dir_ / "install/bin";
    CopyProgram(LEDGERIX_STARTUP_EXE, bin + "/ledgerix-startup");
    CopyProgram(marker_, bin + "/ledgerix");
    const std::string expectedFolder = config_ + "/ledgerix/StartUp";
    fs::create_directories(expectedFolder);
    const std::string own = "0#\"" + marker_ + "\" mine\r\n";
    WriteFile(expectedFolder + "/ledgerixservice.lnk", own);
    const auto result = Run({}, bin + "/ledgerix-startup");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(expectedFolder + "/ledgerixservice.lnk"), own);
    EXPECT_EQ(Marker("mine").at(1), "mine");
}

// The program is looked for before anything is written, so a failed setup leaves neither hive nor
// config folder, and the next run still counts as the first.
TEST_F(StartupRunner, FirstRunWithoutTheProgramBesideItSetsNothingUp) {
    const std::string lonely = dir_ / "lonely/ledgerix-startup";
    CopyProgram(LEDGERIX_STARTUP_EXE, lonely);
    const auto result = Run({}, lonely);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no ledgerix at " + (dir_ / "lonely/ledgerix")), std::string::npos)
        << result.err;
    EXPECT_FALSE(Exists(hive_));
    EXPECT_FALSE(Exists(config_));
}

// Where the build made it, the runner's first run points at the build's own src/ledgerix;
// in a build tree without one, the message names that place and not the runner's folder.
TEST_F(StartupRunner, FromABuildTreeTheFirstRunTakesTheBuildsLedgerix) {
    const auto built = Run({"--dry-run"});
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_NE(built.out.find("0#\"" + std::string(LEDGERIX_EXE) + "\" /service"), std::string::npos)
        << built.out;
    EXPECT_EQ(built.err, "");

    const std::string tree = dir_ / "build";
    const std::string runner = tree + "/tools/ledgerix-startup/ledgerix-startup";
    CopyProgram(LEDGERIX_STARTUP_EXE, runner);
    const auto missing = Run({"--dry-run"}, runner);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no ledgerix at " + tree + "/src/ledgerix to start"),
              std::string::npos)
        << missing.err;
    EXPECT_FALSE(Exists(hive_));
    EXPECT_FALSE(Exists(config_));
}

TEST_F(StartupRunner, AStartupValueThatIsNoFolderStartsNothingAndStaysAsItIs) {
    Shortcut("a.lnk", "0#\"" + marker_ + "\" never\r\n");
    const Value cases[] = {
        {ValueType::Dword, {1, 0, 0, 0}},
        {ValueType::Sz, registry::EncodeSz(u"")},
        {ValueType::Sz, registry::EncodeSz(u"relative/StartUp")},
        {ValueType::Binary, registry::EncodeSz(fs::path(folder_).u16string())},
    };
    for (const auto& value : cases) {
        SetStartup(value);
        const auto listed = Run({"--dry-run"});
        EXPECT_EQ(listed.status, 1);
        EXPECT_EQ(listed.out, "");
        EXPECT_NE(listed.err.find("nothing is started"), std::string::npos) << listed.err;
        EXPECT_EQ(StartupValue(), value);
    }
    // A folder that is named but is not there.
    SetStartup(fs::path(dir_ / "gone").u16string());
    const auto gone = Run({"--dry-run"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("cannot open the StartUp folder " + (dir_ / "gone")), std::string::npos)
        << gone.err;
    // The value is taken as stored, unexpanded.
    SetStartup(Value{ValueType::ExpandSz, registry::EncodeSz(fs::path(folder_).u16string())});
    EXPECT_EQ(Run({"--dry-run"}).out, "a.lnk: " + marker_ + " never\n");
}

// What the folder and its shortcuts hold is run at the owner's login: anyone else who may
// write either could choose what runs, so, as sshd's StrictModes, only the owner may write.
struct Permissions {
    fs::perms folder;
    fs::perms shortcut;
    std::string refusal;  // "" when the shortcut runs
};

// A folder with loose rights stops the whole run, while a shortcut with loose rights is only
// skipped. Both give status 1, and the complete message is compared.
TEST_F(StartupRunner, RefusesAFolderOrShortcutAnyoneButItsOwnerCanWrite) {
    using P = fs::perms;
    const std::string shortcut = folder_ + "/a.lnk";
    const std::string unsafe =
        "ledgerix-startup: the StartUp folder " + folder_ + " is not safe to run from (";
    const std::string skipped = "ledgerix-startup: skipped " + shortcut + ": ";
    // Read and execute rights for others are accepted, as in the second row (0755 and 0644). When
    // group and others may both write, as with P::all, the message names the others.
    const Permissions cases[] = {
        {P::owner_all, P::owner_read | P::owner_write, ""},
        {P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec,
         P::owner_read | P::owner_write | P::group_read | P::others_read, ""},
        {P::all, P::owner_read,
         unsafe + "it is writable by others; only its owner may write it); nothing is started\n"},
        {P::owner_all | P::group_all, P::owner_read,
         unsafe +
             "it is writable by its group; only its owner may write it (chmod g-w)); nothing is "
             "started\n"},
        {P::owner_all | P::group_write, P::owner_read,
         unsafe +
             "it is writable by its group; only its owner may write it (chmod g-w)); nothing is "
             "started\n"},
        {P::owner_all, P::owner_read | P::others_write,
         skipped + "it is writable by others; only its owner may write it\n"},
        {P::owner_all, P::owner_read | P::owner_write | P::group_read | P::group_write,
         skipped + "it is writable by its group; only its owner may write it (chmod g-w)\n"},
        {P::owner_all, P::owner_read | P::group_write,
         skipped + "it is writable by its group; only its owner may write it (chmod g-w)\n"},
    };
    UseFolder();
    Shortcut("a.lnk", "0#\"" + marker_ + "\" a\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        // Both modes are set on each pass, since a row would otherwise inherit those of the row
        // before.
        fs::permissions(folder_, c.folder);
        fs::permissions(shortcut, c.shortcut);
        // A dry run makes the same permission checks, so refusals can be tested without starting a
        // program.
        const auto result = Run({"--dry-run"});
        if (c.refusal.empty()) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, "a.lnk: " + marker_ + " a\n");
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, c.refusal);
        }
    }
    fs::permissions(folder_, fs::perms::owner_all);
}

// Names from the folder and from the hive are shown with escapes: each message stays one line.
TEST_F(StartupRunner, EveryMessageIsOneLineWhateverTheNames) {
    UseFolder();
    Shortcut("bad\nname.lnk", "no hash\r\n");
    Shortcut("c.lnk", "0#\"/no/such\x1b[2Jprogram\" x\r\n");
    const auto skipped = Run({"--dry-run"});
    EXPECT_EQ(skipped.status, 1);
    EXPECT_EQ(skipped.err, "ledgerix-startup: skipped " + folder_ +
                               "/bad\\nname.lnk: malformed shortcut: no \"#\" before the command\n"
                               "ledgerix-startup: skipped " +
                               folder_ +
                               "/c.lnk: program not found or not executable: "
                               "/no/such\\x1b[2Jprogram\n");

    SetStartup(u"/no/such\nfolder");
    const auto folder = Run({"--dry-run"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err,
              "ledgerix-startup: cannot open the StartUp folder /no/such\\nfolder: No such file or "
              "directory\n");
}

// At login nobody reads the runner's stdout and stderr: what the programs it starts write,
// and a line for each start or skip, go to a log under the user's state folder.
TEST_F(StartupRunner, WhatTheStartedProgramsWriteGoesToALogInTheStateFolder) {
    UseFolder();
    // This shortcut names a shell itself, so the redirection is the work of /bin/sh and not of the
    // runner. It writes one line to each stream.
    Shortcut("a.lnk", "0#/bin/sh -c \"echo said-on-stdout; echo said-on-stderr >&2\"\r\n");
    Shortcut("b-relative.lnk", "0#bin/marker relative\r\n");
    // An absolute XDG_STATE_HOME is used as it is; an unset or relative one falls back to
    // .local/state under HOME.
    const struct {
        std::string state;  // XDG_STATE_HOME; empty: unset
        std::string log;
    } cases[] = {
        {dir_ / "state", dir_ / "state/ledgerix/startup.log"},
        {"", dir_ / "home/.local/state/ledgerix/startup.log"},
        {"relative/state", dir_ / "home/.local/state/ledgerix/startup.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // A dry run starts nothing and makes no log.
        EXPECT_EQ(Run({"--dry-run"}, LEDGERIX_STARTUP_EXE, {{"XDG_STATE_HOME", c.state}}).status,
                  1);
        EXPECT_FALSE(Exists(c.log));

        const ProcessResult result = Run({}, LEDGERIX_STARTUP_EXE, {{"XDG_STATE_HOME", c.state}});
        EXPECT_EQ(result.status, 1);  // the relative one is skipped
        EXPECT_NE(result.err.find("skipped " + folder_ + "/b-relative.lnk"), std::string::npos)
            << result.err;
        // Reads the file again on every call, because the started shell may write after Run has
        // returned.
        const auto logged = [&] {
            const std::string log = ReadFile(c.log);
            return log.find("said-on-stdout\n") != std::string::npos &&
                   log.find("said-on-stderr\n") != std::string::npos;
        };
        // Waits at most 600 x 50 ms = 30 seconds and stops as soon as both lines are there.
        for (int i = 0; i < 600 && !logged(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const std::string log = ReadFile(c.log);
        EXPECT_TRUE(logged()) << log;
        // The leading blank requires something before the program's name in a log line, whereas
        // the same message on stderr begins with the name.
        EXPECT_NE(log.find(" ledgerix-startup: started a.lnk: /bin/sh -c "), std::string::npos)
            << log;
        EXPECT_NE(log.find(" ledgerix-startup: skipped " + folder_ + "/b-relative.lnk: "),
                  std::string::npos)
            << log;
        EXPECT_EQ(result.out.find("said-on"), std::string::npos);
        EXPECT_EQ(result.err.find("said-on"), std::string::npos);
        // The mode must be exactly 0600, so only the owner can read what the started programs
        // print.
        EXPECT_EQ(fs::status(c.log).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        // The second and third rows share one log path. If the log stayed, the third dry run would
        // find it, and its old lines would satisfy the search at once.
        fs::remove_all(fs::path(c.log).parent_path());
    }
}

TEST_F(StartupRunner, ALogPastItsSizeIsKeptOnceAsOldAndAStrangeOneIsNotWritten) {
    UseFolder();
    Shortcut("a.lnk", "0#/bin/sh -c \"echo fresh\"\r\n");
    const std::string log = dir_ / "state/ledgerix/startup.log";
    fs::create_directories(fs::path(log).parent_path());
    // One byte over 1 MiB (1048577 bytes), enough for the runner to move the log aside before it
    // writes.
    const std::string big(1024 * 1024 + 1, 'x');
    WriteFile(log, big);
    EXPECT_EQ(Run().status, 0);
    for (int i = 0; i < 600 && ReadFile(log).find("fresh\n") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The old log has to be moved whole, byte for byte, not cut short.
    EXPECT_EQ(ReadFile(log + ".old"), big);
    EXPECT_NE(ReadFile(log).find("fresh\n"), std::string::npos);
    // A small size shows that a new log was begun without carrying the old megabyte over.
    EXPECT_LT(ReadFile(log).size(), 4096u);

    // A link in its place is not followed: the programs still start, writing where the
    // runner does, and it says why.
    fs::remove(log);
    fs::remove(log + ".old");
    const std::string elsewhere = dir_ / "elsewhere";
    // The target exists and is empty, so anything written through the link would show in the last
    // check.
    WriteFile(elsewhere, "");
    fs::create_symlink(elsewhere, log);
    const ProcessResult result = Run();
    // Losing the log does not count as a skipped shortcut: the status stays 0 although a message
    // is printed.
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.err.find("ledgerix-startup: cannot write the log " + log +
                              " (it is a symbolic link)"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadFile(elsewhere), "");
}

}  // namespace
}  // namespace ledgerix::testing
