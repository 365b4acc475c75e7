// Both tools on a hive that another program holds locked: they wait, and when the lock
// outlasts the wait they say that the hive is busy, not that it is no hive.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hive_lock_holder.h"
#include "platform/services.h"
#include "registry/hive.h"
#include "store/startup_folder.h"
#include "tool_process.h"

namespace ledgerix::testing {
namespace {

namespace fs = std::filesystem;
using registry::Hive;
using registry::Value;
using registry::ValueType;
using startup::FolderSetup;
using startup::ResolveStartupFolder;

// Each test builds its own hive in a temp folder, closes it, and lets a LockHolder hold it while
// the code under test runs. Where nothing may change, a HiveDump taken before the lock is compared
// with one taken after Release, since even a reading is turned away while the lock is held. The
// first and last tests run the built programs; the middle one calls ResolveStartupFolder in
// process, which lets it choose the length of the wait.
constexpr const char* kKey = "HKLM\\software\\tornvale\\ledgerix";

// The handle is local, so the hive is closed again on return and a LockHolder can take it next. A
// failed ASSERT here leaves only this helper: the calling test is marked as failed but goes on.
void PutDword(const std::string& hivePath, const std::string& path, const std::string& name,
              std::uint8_t number) {
    const auto hive = Hive::Open(hivePath, Hive::Mode::Write);
    ASSERT_TRUE(hive);
    ASSERT_TRUE(hive->CreateKey(path));
    const auto key = hive->OpenKey(path);
    ASSERT_TRUE(key);
    ASSERT_TRUE(hive->SetValue(*key, name, ValueType::Dword, registry::EncodeDword(number)));
}

TEST(BusyHive, TheHiveToolSaysTheHiveIsBusyAndChangesNothing) {
    TempDir dir;
    const std::string hivePath = dir / "registry.db";
    PutDword(hivePath, "software\\tornvale\\ledgerix", "rubday", 100);
    // The planted value is 100 and this import would make it 1, so a change that got through would
    // show in the second dump.
    WriteFile(dir / "change.reg",
              "Windows Registry Editor Version 5.00\n[HKLM\\software\\tornvale\\ledgerix]\n"
              "\"rubday\"=dword:00000001\n");
    const HiveDump before = DumpHive(hivePath);
    const std::vector<std::vector<std::string>> commands = {
        {"query", kKey},                 // a reading
        {"import", dir / "change.reg"},  // a change
    };
    LockHolder lock(hivePath);
    ASSERT_TRUE(lock.held());
    // Each command waits out the full 5 s by itself, so this loop takes about ten seconds.
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        const auto result = RunProgram(LEDGERIX_REG_EXE, args, {{"LEDGERIX_REGISTRY", hivePath}});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "ledgerix-reg: the hive " + hivePath +
                                  " is busy: another program has held it locked for 5 s; try "
                                  "again when it is done\n");
    }
    lock.Release();
    EXPECT_EQ(DumpHive(hivePath), before);
}

// Where the lock outlasts the wait, nothing is started and nothing is set up: a StartUp
// value that could not be read is not taken for a first run. The wait is short here; at
// login it is kLoginBusyTimeoutMs.
TEST(BusyHive, TheStartupRunnerSaysTheHiveIsBusyAndSetsNothingUp) {
    const LinuxPlatform platform;
    struct Case {
        const char* what;
        bool hasStartup;
    };
    for (const Case c : {Case{"a StartUp value", true}, Case{"a first run", false}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FolderSetup setup;
        setup.hivePath = dir / "registry.db";
        setup.defaultFolder = dir / "StartUp";
        setup.program = "/bin/true";
        setup.busyTimeoutMs = 200;
        setup.services = platform.services();
        if (c.hasStartup) {
            const auto hive = Hive::Open(setup.hivePath, Hive::Mode::Write);
            ASSERT_TRUE(hive && hive->CreateKey(kShellFoldersKey));
            const auto key = hive->OpenKey(kShellFoldersKey);
            ASSERT_TRUE(key && hive->SetValue(*key, kStartupValue, ValueType::Sz,
                                              registry::EncodeSz(u"/somewhere")));
        } else {
            PutDword(setup.hivePath, "software", "x", 1);
        }
        const HiveDump before = DumpHive(setup.hivePath);
        LockHolder lock(setup.hivePath);
        ASSERT_TRUE(lock.held());
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(ResolveStartupFolder(setup, out, err), std::nullopt);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), "ledgerix-startup: the hive " + setup.hivePath +
                                 " is busy: another program held it locked for 0.2 s; nothing "
                                 "is started\n");
        lock.Release();
        EXPECT_EQ(DumpHive(setup.hivePath), before);
        EXPECT_FALSE(fs::exists(setup.defaultFolder));
    }
}

// At login the runner waits far longer than the hive tool's 5 s: a lock held for 7 s only
// delays the start.
TEST(BusyHive, TheStartupRunnerWaitsOutALongLockAtLogin) {
    TempDir dir;
    const std::string hivePath = dir / "registry.db";
    const std::string folder = dir / "StartUp";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    {
        const auto hive = Hive::Open(hivePath, Hive::Mode::Write);
        ASSERT_TRUE(hive && hive->CreateKey(kShellFoldersKey));
        const auto key = hive->OpenKey(kShellFoldersKey);
        ASSERT_TRUE(key && hive->SetValue(*key, kStartupValue, ValueType::Sz,
                                          registry::EncodeSz(fs::path(folder).u16string())));
    }
    WriteFile(folder + "/a.lnk", "0#/bin/true\r\n");
    LockHolder lock(hivePath);
    ASSERT_TRUE(lock.held());
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::seconds(7));
        lock.Release();
    });
    const auto result = RunProgram(LEDGERIX_STARTUP_EXE, {"--dry-run"},
                                   {{"LEDGERIX_REGISTRY", hivePath},
                                    {"XDG_CONFIG_HOME", dir / "config"},
                                    {"HOME", dir / "home"}});
    releaser.join();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "a.lnk: /bin/true\n");
    EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace ledgerix::testing
