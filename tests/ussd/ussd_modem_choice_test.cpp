// ledgerix-ussd as the settings window uses it, against a ModemManager stand-in on a private
// bus: the failures users meet, said alike by the tool (English, stderr) and the window
// (Russian, from the names that --check prints); --check, --lookup; the shortcut of a first
// run from the build tree; one poller a hive (only the lock's holder is ever signalled),
// and --remove-autostart.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/shortcut_command.h"
#include "core/ussd_check.h"
#include "core/ussd_failure.h"
#include "modem_stand_in.h"
#include "ussd_run.h"

namespace ledgerix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets a folder of its own, and both environment variables point into it, so the
// registry, the shortcuts and the poller file that a run leaves behind are found there and a
// user's real ones stay untouched.
class UssdModemChoice : public ::testing::Test {
  protected:
    UssdModemChoice() {
        // The last argument, 1, overwrites a value the environment already has; with 0 an
        // inherited path would win and the run would work on that registry.
        setenv("LEDGERIX_REGISTRY", (folder_.path() / "registry.db").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder_.path() / "config").c_str(), 1);
    }
    // The environment belongs to the whole test process, so without this a later test would
    // inherit paths into a folder that was this test's.
    ~UssdModemChoice() override {
        unsetenv("LEDGERIX_REGISTRY");
        unsetenv("XDG_CONFIG_HOME");
    }

    using Result = UssdResult;
    Result Ussd(std::vector<std::string> args) { return RunUssd(folder_.path(), std::move(args)); }
    // Nothing here creates the log beforehand, so its absence after a run shows that no reading
    // was written.
    fs::path LogPath() const { return folder_.path() / "kam.log"; }
    // The name is the registry file's own with a suffix, which ties one poller to one registry.
    // The file holds the process id and a line break.
    fs::path PollerFile() const { return folder_.path() / "registry.db-ussd-every.pid"; }

    TempFolder folder_;
    ModemStandIn standIn_{folder_.path()};
};

struct FailureCase {
    const char* name;
    std::string parameters;  // none: ModemManager is not on the bus
    // Added after "--code *100#", which every case passes.
    std::vector<std::string> args;
    UssdFailure failure;
    // Matched as a part of the line, so a case may give only the words that set its failure apart.
    std::string english;  // in the tool's one line
    std::string russian;  // in the window's line
};

TEST_F(UssdModemChoice, EachFailureIsOneLineForTheToolAndTheSameNamedFailureForTheWindow) {
    // Stops inside the JSON, right after the quote that opens the error's name. Each case that
    // uses it goes on with the name, the message and the closing brackets, so a change here must
    // keep all of them valid JSON.
    const std::string refused = R"({"replies": [{"error": ")";
    const FailureCase cases[] = {
        {"no ModemManager",
         "",
         {},
         UssdFailure::NoModemManager,
         "ModemManager is not running",
         "ModemManager не запущен"},
        {"no modem",
         R"({"no_modem": true})",
         {},
         UssdFailure::NoModem,
         "ModemManager has no modem; a modem that works as a network card only (HiLink) is "
         "never seen by ModemManager and cannot take USSD",
         "работает только как сетевая карта (HiLink)"},
        {"outside the active session",
         refused + R"(org.freedesktop.ModemManager1.Error.Core.Unauthorized", "message":
             "Unauthorized"}]})",
         {},
         UssdFailure::NotAllowed,
         "not allowed to send USSD requests outside the active session",
         "вне активного сеанса"},
        {"no USSD, or LTE only",
         refused + R"(org.freedesktop.ModemManager1.Error.Core.Unsupported", "message":
             "USSD not supported"}]})",
         {},
         UssdFailure::Unsupported,
         "the modem does not support USSD, or USSD is not available on an LTE-only connection",
         "недоступны при подключении только к LTE"},
        {"the network's error",
         refused + R"(org.freedesktop.ModemManager1.Error.MobileEquipment.Unknown", "message":
             "Unknown error"}]})",
         {},
         UssdFailure::NetworkError,
         "the network refused *100#: Unknown error",
         "Сеть отклонила запрос *100#"},
        {"no reply in time",
         R"({"replies": [{"sleep": 8}]})",
         {"--timeout", "1s"},
         UssdFailure::NoReply,
         "no reply to *100# within 1 s",
         "Нет ответа на запрос *100# за 1 с"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.parameters.empty()) {
            standIn_.StopServing();
        } else {
            ASSERT_TRUE(standIn_.Serve(c.parameters));
        }
        std::vector<std::string> args{"--code", "*100#"};
        args.insert(args.end(), c.args.begin(), c.args.end());

        // Only this run is given a log. A failed reading must leave even a named log uncreated,
        // which the end of the loop checks.
        std::vector<std::string> once = args;
        once.insert(once.end(), {"--log", LogPath().string()});
        const Result said = Ussd(once);
        EXPECT_EQ(said.status, 1);
        EXPECT_TRUE(said.output.starts_with("ledgerix-ussd: ")) << said.output;
        // Exactly one line break means the whole failure is one line, with no warning or second
        // message beside it.
        EXPECT_EQ(std::count(said.output.begin(), said.output.end(), '\n'), 1) << said.output;
        EXPECT_NE(said.output.find(c.english), std::string::npos) << said.output;

        // Afresh: a stand-in still sleeping on the last request answers nothing.
        if (!c.parameters.empty()) {
            ASSERT_TRUE(standIn_.Serve(c.parameters));
        }
        // The same request with --check in front and no log: the failure now comes as named fields
        // to be parsed, and the exit status is still 1.
        args.insert(args.begin(), "--check");
        const Result checked = Ussd(args);
        EXPECT_EQ(checked.status, 1);
        const UssdCheck check = ParseUssdCheck(checked.output);
        // Stops the test here when no failure was parsed, since the lines below dereference it.
        ASSERT_TRUE(check.failure) << checked.output;
        EXPECT_EQ(UssdFailureName(*check.failure), UssdFailureName(c.failure)) << checked.output;
        // The window's text is built from the parsed detail, so this also shows that values such
        // as the code *100# and the 1 s limit survive the printing and parsing.
        EXPECT_NE(UssdFailureWindowText(*check.failure, check.detail).find(c.russian),
                  std::string::npos)
            << UssdFailureWindowText(*check.failure, check.detail);
        // The tool's line from what --check printed is the line it says itself.
        EXPECT_NE(said.output.find(UssdFailureToolText(*check.failure, check.detail)),
                  std::string::npos)
            << said.output;
        EXPECT_FALSE(fs::exists(LogPath()));
    }
}

// An operator whose code the provider database does not know is named as the user knows it,
// and the line says where the code goes; nothing is sent.
TEST_F(UssdModemChoice, AnOperatorWithNoKnownCodeIsNamedByItsName) {
    // No replies are set up and no --code is passed below, so the tool has only the operator's
    // number to find a code by.
    ASSERT_TRUE(standIn_.Serve(R"({"operator": "25020", "operator_name": "Tele2"})"));
    const Result said = Ussd({"--log", LogPath().string()});
    EXPECT_EQ(said.status, 1);
    EXPECT_NE(said.output.find("no balance request is known for the operator \"Tele2\" (25020); "
                               "pass --code, or enter the code in Ledgerix's settings"),
              std::string::npos)
        << said.output;

    const Result checked = Ussd({"--check"});
    const UssdCheck check = ParseUssdCheck(checked.output);
    ASSERT_TRUE(check.failure) << checked.output;
    EXPECT_EQ(UssdFailureWindowText(*check.failure, check.detail),
              "Код запроса баланса для оператора «Tele2» (25020) неизвестен: введите его в поле "
              "«Код USSD».");
    // Checked after both runs, so it covers the plain one and the --check one.
    EXPECT_EQ(standIn_.Calls(), "");

    // The lookup takes the operator's number from the command line. An unknown one ends with
    // status 1 and the NoCode failure, a known one with 0 and its code.
    const Result looked = Ussd({"--lookup", "25020"});
    EXPECT_EQ(looked.status, 1);
    EXPECT_EQ(ParseUssdCheck(looked.output).failure, UssdFailure::NoCode) << looked.output;
    const Result known = Ussd({"--lookup", "25001"});
    EXPECT_EQ(known.status, 0);
    EXPECT_EQ(ParseUssdCheck(known.output).code, "*100#") << known.output;
}

TEST_F(UssdModemChoice, CheckPrintsTheReplyTheAmountAndTheDateAndWritesNoLog) {
    ASSERT_TRUE(standIn_.Serve(R"({"replies": ["Баланс: 87,50 руб, оплачено до 20.12.2026"]})"));
    const Result checked = Ussd({"--check", "--code", "*100#"});
    EXPECT_EQ(checked.status, 0) << checked.output;
    const UssdCheck check = ParseUssdCheck(checked.output);
    EXPECT_EQ(check.reply, "Баланс: 87,50 руб, оплачено до 20.12.2026");
    EXPECT_EQ(check.amount, "87.50");
    EXPECT_EQ(check.date, "20.12.2026");
    EXPECT_FALSE(check.failure);
    // One line for each request sent. The same single line is expected again at the end, which
    // proves the second --check sent none.
    EXPECT_EQ(standIn_.Calls(), "Initiate \"*100#\"\n");
    EXPECT_FALSE(fs::exists(LogPath()));
    // A check must not create the registry either.
    EXPECT_FALSE(fs::exists(folder_.path() / "registry.db"));

    // A reply read again with a pattern asks nothing.
    const Result again =
        Ussd({"--check", "--reply", "Осталось 12 ГБ и 45,10 р.", "--pattern", R"(и ([\d,]+) р)"});
    // The pattern needs "и " before the number and " р" after it, so 12, followed by "ГБ", is
    // passed over and 45,10 is captured and printed as 45.10.
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(ParseUssdCheck(again.output).amount, "45.10") << again.output;
    EXPECT_EQ(standIn_.Calls(), "Initiate \"*100#\"\n");
}

// From the build tree, a first run's StartUp folder gets the service of the build tree.
TEST_F(UssdModemChoice, AutostartFromTheBuildTreeFindsTheServiceBesideIt) {
    const Result run = Ussd({"--install-autostart", "--every", "30m", "--code", "*100#"});
    ASSERT_EQ(run.status, 0) << run.output;
    const fs::path startUp = folder_.path() / "config/ledgerix/StartUp";
    EXPECT_EQ(startup::ParseShortcut(ReadFile(startUp / "ledgerixservice.lnk")).argv,
              (std::vector<std::string>{fs::canonical(LEDGERIX_BINARY).string(), "/service"}));
    // The shortcut holds --code before --every although they were given the other way round: the
    // arguments are written in an order of the tool's own, and the comparison depends on it.
    EXPECT_EQ(startup::ParseShortcut(ReadFile(startUp / "ledgerixussd.lnk")).argv,
              (std::vector<std::string>{fs::canonical(USSD_BINARY).string(), "--code", "*100#",
                                        "--every", "30m"}));

    const Result removed = Ussd({"--remove-autostart"});
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_FALSE(fs::exists(startUp / "ledgerixussd.lnk"));
    // Removal takes away the poller's shortcut alone; the service still starts with the session.
    EXPECT_TRUE(fs::exists(startUp / "ledgerixservice.lnk"));
}

// A poller started while one runs replaces it; --remove-autostart ends the one that runs.
TEST_F(UssdModemChoice, OnePollerAHiveAndRemovingAutostartEndsIt) {
    ASSERT_TRUE(standIn_.Serve(R"({"replies": ["Баланс 10 р."]})"));
    // With an hour between readings, neither poller comes to a second one during the test.
    const std::vector<std::string> every{USSD_BINARY,        "--code",  "*100#", "--log",
                                         LogPath().string(), "--every", "1h"};
    // The second poller may start only once the file names the first; started earlier, it could
    // find nobody to replace.
    ChildProcess first(every, {}, folder_.path() / "first.out");
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadFile(PollerFile()) == std::to_string(first.pid()) + "\n"; }, 30s))
        << ReadFile(folder_.path() / "first.out");

    ChildProcess second(every, {}, folder_.path() / "second.out");
    ASSERT_TRUE(WaitUntil([&] { return !first.Running(); }, 30s));
    // Status 0 shows that the replaced poller ended in an orderly way of its own.
    EXPECT_EQ(first.ExitStatus(), 0);
    // The file must pass to the new process, since the old id would no longer lead to the running
    // poller.
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadFile(PollerFile()) == std::to_string(second.pid()) + "\n"; }, 30s))
        << ReadFile(folder_.path() / "second.out");
    EXPECT_TRUE(second.Running());

    const Result removed = Ussd({"--remove-autostart"});
    EXPECT_EQ(removed.status, 0) << removed.output;
    // Asked without waiting, unlike above: the command has to return only after the poller has
    // ended.
    EXPECT_FALSE(second.Running());
    EXPECT_EQ(second.ExitStatus(), 0);
}

// The line a poller says when a newer one takes over, naming the one that runs.
std::string TakeOverLine(pid_t runs) {
    return "ledgerix-ussd: another ledgerix-ussd --every (process " + std::to_string(runs) +
           ") takes over for this hive; this one ends\n";
}

// Only the process that holds the poller's lock is ever signalled, never one that the file
// names: the file may be stale, or written by anyone. A holder that is no ledgerix-ussd is
// left alone too.
TEST_F(UssdModemChoice, OnlyTheLocksHolderIsSignalledNeverWhomThePidFileNames) {
    ASSERT_TRUE(standIn_.Serve(R"({"replies": ["Баланс 10 р."]})"));
    const std::vector<std::string> every{USSD_BINARY,        "--code",  "*100#", "--log",
                                         LogPath().string(), "--every", "1h"};
    const auto names = [&](pid_t pid) {
        return ReadFile(PollerFile()) == std::to_string(pid) + "\n";
    };
    ChildProcess bystander({"/bin/sleep", "300"}, {}, folder_.path() / "bystander.out");
    const std::string bystanderLine = std::to_string(bystander.pid()) + "\n";

    // A poller holds the lock; the file names the bystander.
    ChildProcess first(every, {}, folder_.path() / "first.out");
    ASSERT_TRUE(WaitUntil([&] { return names(first.pid()); }, 30s))
        << ReadFile(folder_.path() / "first.out");
    { std::ofstream(PollerFile(), std::ios::trunc) << bystanderLine; }
    ChildProcess second(every, {}, folder_.path() / "second.out");
    ASSERT_TRUE(WaitUntil([&] { return !first.Running(); }, 30s));
    EXPECT_EQ(first.ExitStatus(), 0);
    EXPECT_EQ(ReadFile(folder_.path() / "first.out"), TakeOverLine(second.pid()));
    ASSERT_TRUE(WaitUntil([&] { return names(second.pid()); }, 30s))
        << ReadFile(folder_.path() / "second.out");
    EXPECT_TRUE(second.Running());
    EXPECT_TRUE(bystander.Running());

    // Ending the poller: the one that holds the lock ends, whomever the file names.
    { std::ofstream(PollerFile(), std::ios::trunc) << bystanderLine; }
    Result removed = Ussd({"--remove-autostart"});
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_TRUE(WaitUntil([&] { return !second.Running(); }, 10s));
    EXPECT_EQ(second.ExitStatus(), 0);
    EXPECT_EQ(ReadFile(folder_.path() / "second.out"), "");
    EXPECT_TRUE(bystander.Running());

    // A stale file and no lock: the new poller just runs.
    ChildProcess third(every, {}, folder_.path() / "third.out");
    ASSERT_TRUE(WaitUntil([&] { return names(third.pid()); }, 30s))
        << ReadFile(folder_.path() / "third.out");
    third.Stop();
    EXPECT_TRUE(bystander.Running());

    // A lock held by some other program: it is named and left alone, by a new poller and by
    // --remove-autostart alike.
    const std::string holdLock =
        "import fcntl, os, sys, time\n"
        "fd = os.open(sys.argv[1], os.O_RDWR)\n"
        "fcntl.lockf(fd, fcntl.LOCK_EX)\n"
        "os.write(fd, b'held\\n')\n"
        "time.sleep(300)\n";
    ChildProcess other({DBUSMOCK_PYTHON, "-c", holdLock, PollerFile().string()}, {},
                       folder_.path() / "other.out");
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(PollerFile()).starts_with("held"); }, 30s));
    const std::string leftAlone = "is held by process " + std::to_string(other.pid());
    const Result refused = Ussd(std::vector<std::string>(every.begin() + 1, every.end()));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find(leftAlone), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("which is no ledgerix-ussd of this user; it is left alone"),
              std::string::npos)
        << refused.output;
    removed = Ussd({"--remove-autostart"});
    EXPECT_EQ(removed.status, 1);
    EXPECT_NE(removed.output.find(leftAlone), std::string::npos) << removed.output;
    EXPECT_TRUE(other.Running());
    EXPECT_TRUE(bystander.Running());
}

// Two pollers started at the same moment: exactly one runs, the other ends with 0 and says
// which one runs. Again and again, since which one wins is up to the scheduler.
TEST_F(UssdModemChoice, OfTwoPollersStartedTogetherExactlyOneRunsAndTheOtherSaysWhich) {
    ASSERT_TRUE(standIn_.Serve(R"({"replies": ["Баланс 10 р."]})"));
    const std::vector<std::string> every{USSD_BINARY,        "--code",  "*100#", "--log",
                                         LogPath().string(), "--every", "1h"};
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const fs::path outputs[] = {folder_.path() / "a.out", folder_.path() / "b.out"};
        for (const fs::path& output : outputs) fs::remove(output);
        ChildProcess a(every, {}, outputs[0]);
        ChildProcess b(every, {}, outputs[1]);
        ChildProcess* pollers[] = {&a, &b};
        ASSERT_TRUE(WaitUntil([&] { return !a.Running() || !b.Running(); }, 30s))
            << "both still run: " << ReadFile(outputs[0]) << ReadFile(outputs[1]);
        const int ended = a.Running() ? 1 : 0;
        ChildProcess& runs = *pollers[1 - ended];
        EXPECT_EQ(pollers[ended]->ExitStatus(), 0);
        EXPECT_EQ(ReadFile(outputs[ended]), TakeOverLine(runs.pid()));
        EXPECT_TRUE(WaitUntil(
            [&] { return ReadFile(PollerFile()) == std::to_string(runs.pid()) + "\n"; }, 30s))
            << ReadFile(outputs[1 - ended]);
        EXPECT_TRUE(runs.Running()) << ReadFile(outputs[1 - ended]);
        ::kill(runs.pid(), SIGTERM);
        ASSERT_TRUE(WaitUntil([&] { return !runs.Running(); }, 20s));
        EXPECT_EQ(runs.ExitStatus(), 0);
        EXPECT_EQ(ReadFile(outputs[1 - ended]), "");
    }
}

}  // namespace
}  // namespace ledgerix::testing
