// The real ledgerix-ussd against a ModemManager stand-in on a private bus: the replies, the
// modem's conditions, the code look-up, --every, the stop signals, the log, autostart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "balance_line.h"
#include "child_process.h"
#include "core/shortcut_command.h"
#include "modem_stand_in.h"
#include "registry/hive.h"
#include "store/store_key.h"
#include "ussd_run.h"

namespace ledgerix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// USSD_FIXTURES has to be a string literal, since it is joined to the file name at compile time.
// The tests rely on what the file holds: 25001 with *100#, 25099 with *102#, and 23207 with both
// *101# and *102#.
constexpr const char* kFixtureProviders = USSD_FIXTURES "/serviceproviders.xml";
// A log line from before the run. It ends in a newline, so a line appended after it starts on its
// own line, and finding it unchanged at the front of the log shows that the program appended and
// did not rewrite.
constexpr const char* kEarlierLine = "11:00:00 s1 500.00 01.01.2027\n";

// Writes each UTF-16 unit as four hex digits padded with zeros, the form in which a modem hands
// over an undecoded UCS-2 reply. "Б" is U+0411 and becomes "0411"; without the padding the reader
// could not split the digits back into characters.
std::string Hex(const QString& text) {
    QString hex;
    for (const QChar c : text) hex += QStringLiteral("%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    return hex.toUpper().toStdString();
}

// Replaces whatever the file held. The stream is a temporary that is closed at the end of the
// statement, so the text is in the file before the caller starts a program that reads it. Binary
// mode keeps newlines as they are.
void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// std::count gives a signed number; the cast lets the tests compare it with unsigned literals such
// as 1u without a sign warning.
std::size_t Count(const std::string& text, char c) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

class UssdProgram : public ::testing::Test {
  protected:
    // Runs after folder_ and standIn_ are built, so the path exists by then. The final 1 replaces
    // a value that the environment may already hold, which keeps the tests off the user's own
    // registry.
    UssdProgram() { setenv("LEDGERIX_REGISTRY", (folder_.path() / "registry.db").c_str(), 1); }
    ~UssdProgram() override { unsetenv("LEDGERIX_REGISTRY"); }

    using Result = UssdResult;
    // The arguments go without the program's name. The call comes back with the exit status and
    // the output once the program has ended, so it does not suit a run with --every that succeeds,
    // which goes on until it is stopped.
    Result Ussd(std::vector<std::string> args) { return RunUssd(folder_.path(), std::move(args)); }
    // Reads the file anew at each call, so that it can be polled inside WaitUntil while the
    // program is still writing.
    std::string Log() const { return ReadFile(LogPath()); }
    fs::path LogPath() const { return folder_.path() / "kam.log"; }

    TempFolder folder_;
    ModemStandIn standIn_{folder_.path()};
};

// One error line, as the user sees it.
void ExpectOneErrorLine(const std::string& output, const std::string& says) {
    // The prefix at the start together with a single newline in the whole output rules out a
    // second message, a stray warning and a quoted text that breaks the line.
    EXPECT_TRUE(output.starts_with("ledgerix-ussd: ")) << output;
    EXPECT_EQ(Count(output, '\n'), 1u) << output;
    EXPECT_NE(output.find(says), std::string::npos) << output;
}

// What one request did to a log that held kEarlierLine: wrote `line` (without its time) after
// it and said nothing, or, when `line` is empty, ended with 1 and one error line that says
// `message`, the log untouched.
void ExpectOneLineOrOneError(int status, const std::string& output, const std::string& log,
                             const std::string& line, const std::string& message) {
    // An empty `line` is what selects the failure branch, so a case that expects an error must
    // leave it empty and give a message instead.
    if (line.empty()) {
        EXPECT_EQ(status, 1);
        ExpectOneErrorLine(output, message);
        EXPECT_EQ(log, kEarlierLine);
    } else {
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, "");
        // This has to be an ASSERT: if the log were shorter than the earlier line, the substr
        // below would throw. It leaves this helper only, and the calling test goes on with its
        // next case.
        ASSERT_TRUE(log.starts_with(kEarlierLine)) << log;
        // With the earlier line cut off, the rest is what the run added. A log of "11:00:00 s1
        // 500.00 01.01.2027" followed by "12:34:56 ussd 123.45" leaves "ussd 123.45" to compare.
        EXPECT_EQ(WithoutTime(log.substr(std::string(kEarlierLine).size())), line) << log;
    }
}

TEST_F(UssdProgram, EachReplyBecomesALineOrOneErrorLineWithTheLogUntouched) {
    // Sent as hex digits, so this case goes through decoding and reading together: the decimal
    // comma in 42,10 becomes a point, and the two-digit year in 05.03.27 becomes 2027.
    const QString ucs2 = QStringLiteral("Баланс 42,10 р. Оплатите до 05.03.27");
    const struct {
        std::string replies;  // the template's "replies"
        std::vector<std::string> args;
        std::string line;     // the line written, without its time; empty when none
        std::string message;  // what the one error line says
    } cases[] = {
        {R"(["Баланс: 123,45 р."])", {}, "ussd 123.45", ""},
        {R"(["Ваш баланс -5.30 руб. Следующее списание 01.02.2027"])",
         {},
         "ussd -5.30 01.02.2027",
         ""},
        {"[\"" + Hex(ucs2) + "\"]", {}, "ussd 42.10 05.03.2027", ""},
        {R"(["Бонусы 30. Остаток: 77,70 р."])",
         {"--pattern", R"(Остаток:\s*([\d,]+))"},
         "ussd 77.70",
         ""},
        {R"(["Услуга временно\nнедоступна"])",
         {},
         "",
         "no amount in the reply to *100#: Услуга временно недоступна"},
        {R"(["Бонусы 30."])",
         {"--pattern", R"(Остаток:\s*([\d,]+))"},
         "",
         "no amount in the reply to *100#: Бонусы 30."},
        {R"([{"error": "org.freedesktop.ModemManager1.Error.MobileEquipment.Unknown",
             "message": "Unknown error"}])",
         {},
         "",
         "the network refused *100#: Unknown error "
         "(org.freedesktop.ModemManager1.Error.MobileEquipment.Unknown)"},
        {R"([{"error": "org.freedesktop.ModemManager1.Error.Core.Unsupported",
             "message": "USSD not supported"}])",
         {},
         "",
         "the modem does not support USSD"},
        {R"([{"sleep": 8}])", {"--timeout", "1s"}, "", "no reply to *100# within 1 s"},
        // A balance Ledgerix's reader would refuse is not written.
        {R"(["Баланс )" + std::string(300, '7') + R"( р."])",
         {},
         "",
         "the amount in the reply to *100# is one that Ledgerix would not read (300 characters, "
         "at most 255)"},
        {R"(["Баланс )" + std::string(255, '7') + R"( р."])",
         {},
         "",
         "the amount in the reply to *100# is one that Ledgerix would not read (beyond 10^12 "
         "either way, which no balance is)"},
        {R"(["Баланс 999999999999 р."])", {}, "ussd 999999999999", ""},
        // 0.50 with its zero left out, or 50 after a stop: not guessed.
        {R"(["Баланс: .50 р."])",
         {},
         "",
         "no certain amount in the reply to *100# (a mark stands right before 50: it may be 0.50 "
         "as well as 50 after a stop); nothing is written: Баланс: .50 р."},
        // Replies as operators write them; an uncertain amount writes nothing and says why.
        {R"(["Баланс: 1 234,56 руб."])", {}, "ussd 1234.56", ""},
        {R"(["15 руб. 40 коп. до 1.2.2027"])", {}, "ussd 15.40 01.02.2027", ""},
        {R"(["Подключите 5 ГБ за 100 руб! Баланс: 87,50"])", {}, "ussd 87.50", ""},
        {R"(["Подключите 5 ГБ за 100 руб!"])",
         {},
         "",
         "no certain amount in the reply to *100# (2 numbers in it and no word such as "
         "\"Баланс\" that names the balance); nothing is written: Подключите 5 ГБ за 100 руб!"},
        // The sign in words; a mark that may be a minus or a dash is not guessed.
        {R"(["Баланс: минус 12,34 р."])", {}, "ussd -12.34", ""},
        {R"(["Баланс \u2212 12,34 р."])",
         {},
         "",
         "no certain amount in the reply to *100# (the sign of \"\u2212 12,34\" cannot be told: "
         "the mark before it may be a minus); nothing is written: Баланс \u2212 12,34 р."},
        // Operators outside Russia; a bonus is never the balance.
        {R"(["Залишок на рахунку: 25,50 грн. Бонуси: 10 грн"])", {}, "ussd 25.50", ""},
        {R"(["Бонусный баланс: 50 р."])",
         {},
         "",
         "no certain amount in the reply to *100# (its one number, \"50\", is named as a bonus, "
         "which is never the balance); nothing is written: Бонусный баланс: 50 р."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replies);
        ASSERT_TRUE(standIn_.Serve(R"({"replies": )" + c.replies + "}"));
        Write(LogPath(), kEarlierLine);
        std::vector<std::string> args{"--code", "*100#", "--log", LogPath().string()};
        // The case's own options come after the common ones, so a case can add --pattern or
        // --timeout without repeating the code and the log.
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto start = std::chrono::steady_clock::now();
        const Result run = Ussd(args);
        ExpectOneLineOrOneError(run.status, run.output, Log(), c.line, c.message);
        // A reply that never comes is given up on at the timeout, not at the stand-in's pace.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 7s);
    }
}

// A modem that never answers is given up on at the timeout, counted from the program's
// start, and its session is still cancelled: ModemManager takes the cancel when it can.
TEST_F(UssdProgram, AModemThatNeverAnswersIsGivenUpOnAtTheTimeoutAndItsSessionCancelled) {
    // The three times work together: the reply takes 6 s, the timeout is 3 s and the bound below
    // is 4.5 s. An end before 4.5 s can thus come from the timeout but not from the late reply.
    // Change one and the others have to keep that order.
    ASSERT_TRUE(standIn_.Serve(R"({"replies": [{"sleep": 6}]})"));
    const auto start = std::chrono::steady_clock::now();
    const Result run = Ussd({"--code", "*100#", "--log", LogPath().string(), "--timeout", "3s"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 1);
    ExpectOneErrorLine(run.output, "no reply to *100# within 3 s");
    // A generous bound for a shared machine; bench/ussd_timeout.sh measures the figure.
    EXPECT_LT(took, 4500ms) << std::chrono::duration<double>(took).count() << " s";
    EXPECT_TRUE(WaitUntil([&] { return standIn_.Calls() == "Initiate \"*100#\"\nCancel\n"; }, 20s))
        << standIn_.Calls();
    // A request without a result must not leave an empty log behind, even though the program makes
    // sure of the log before it sends.
    EXPECT_FALSE(fs::exists(LogPath()));
}

// A reply in hex is decoded when it is clean UCS-2, and refused when it is not: its digits
// never become a balance. Plain digits that are plainly no UCS-2 are a plain reply.
TEST_F(UssdProgram, AReplyInHexIsDecodedOrRefusedButItsDigitsAreNeverABalance) {
    // The good hex case reads 0031 0032 002C 0033 0034, which is "12,34", and comes once with a
    // capital C and once with a small one. In 0411d8000430 the high surrogate d800 is followed by
    // 0430, which is no low surrogate, so it stands alone. "1234" would also be one whole
    // character, U+1234, but has to stay the number 1234.
    const struct {
        const char* reply;
        std::string line;     // without its time; empty when none
        std::string message;  // what the one error line says
    } cases[] = {
        {"04110430043", "",
         "the reply to *100# is hex digits but no clean UCS-2 (11 hex digits are not whole "
         "characters of four); nothing is written: 04110430043"},
        {"0411d8000430", "", "(a lone surrogate U+d800 at character 2)"},
        {"0411DC00", "", "(a lone surrogate U+dc00 at character 2)"},
        {"041100000430", "", "(the control character U+0000 at character 2)"},
        {"0031FFFF0032", "", "(the non-character U+ffff at character 2)"},
        {"00310032002C00330034", "ussd 12.34", ""},
        {"00310032002c00330034", "ussd 12.34", ""},
        {"1234", "ussd 1234", ""},
    };
    // The messages are looked for as a part of the error line, which is why most cases give only
    // the reason in brackets and the first one gives the full wording.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        ASSERT_TRUE(standIn_.Serve(std::string(R"({"replies": [")") + c.reply + "\"]}"));
        Write(LogPath(), kEarlierLine);
        const Result run = Ussd({"--code", "*100#", "--log", LogPath().string()});
        ExpectOneLineOrOneError(run.status, run.output, Log(), c.line, c.message);
    }
}

// A request may cost money: whatever could keep its answer from the log is found before it
// is sent, and then it is not sent at all.
TEST_F(UssdProgram, NothingThatCanBeCheckedIsLeftUntilAfterTheRequest) {
    // The one log here that can be written. It serves the cases whose fault lies elsewhere, in the
    // providers file or the pattern, so that the log cannot be what stops them.
    const fs::path own = folder_.path() / "own.log";
    Write(own, kEarlierLine);
    // Points at the good log on purpose: the refusal has to come from the link itself, as the file
    // behind it could take the line.
    const fs::path link = folder_.path() / "link.log";
    ASSERT_EQ(::symlink(own.c_str(), link.c_str()), 0);
    const fs::path others = folder_.path() / "others.log";
    Write(others, kEarlierLine);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
    }
    // A FIFO with nobody at its other end blocks a plain open for reading or for writing. Given as
    // the log and as the provider database, it shows that the program gets an error from it and
    // does not hang.
    ASSERT_EQ(::mkfifo((folder_.path() / "fifo").c_str(), 0600), 0);
    // A copy of the fixture database in which one balance request holds a line break. The
    // reference &#10; becomes a newline only when the XML is parsed, so the file still looks
    // harmless as text. The error message has to show that newline as a space to remain one line.
    const fs::path newline = folder_.path() / "newline.xml";
    std::string database = ReadFile(kFixtureProviders);
    const std::string fine = "<ussd> *100# </ussd>";
    const std::size_t code = database.find(fine);
    // If the fixture is ever worded otherwise, the test stops here; replace() with npos would
    // throw.
    ASSERT_NE(code, std::string::npos);
    database.replace(code, fine.size(), "<ussd> *100#&#10;#evil </ussd>");
    Write(newline, database);

    // These are complete argument lists, as some cases are about an option that is absent: the
    // first has no --log, and the two with --providers have no --code, since a given code would
    // make the database unnecessary.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--code", "*100#"}, "no log to write to"},
        {{"--code", "*100#", "--log", (folder_.path() / "missing" / "kam.log").string()},
         "cannot open it: No such file or directory"},
        {{"--code", "*100#", "--log", link.string()}, "it is a symbolic link"},
        {{"--code", "*100#", "--log", others.string()},
         root ? "it belongs to another user (uid 65534)" : "cannot open it"},
        {{"--code", "*100#", "--log", (folder_.path() / "fifo").string()}, "cannot open it"},
        {{"--code", "*100#", "--log", folder_.path().string()}, "cannot open it"},
        {{"--log", own.string(), "--providers", (folder_.path() / "fifo").string()},
         "(it is not a regular file)"},
        {{"--log", own.string(), "--providers", newline.string()},
         "the provider database gives the operator 25001 the balance request \"*100# #evil\", "
         "which is no USSD request; pass --code"},
        {{"--code", "*100#", "--log", own.string(), "--pattern", "(unclosed"},
         "--pattern is not a valid regular expression"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_TRUE(standIn_.Serve("{}"));
        const Result run = Ussd(c.args);
        EXPECT_EQ(run.status, 1);
        ExpectOneErrorLine(run.output, c.message);
        // Empty means that not even a Cancel was sent, so the checks come before the program
        // touches a session.
        EXPECT_EQ(standIn_.Calls(), "") << "the request was sent";
        EXPECT_EQ(ReadFile(own), kEarlierLine);
        EXPECT_EQ(ReadFile(others), kEarlierLine);
    }
}

// Whether the program has the file open: it is then inside the append, at the lock.
bool HasOpen(pid_t pid, const fs::path& file) {
    // Each entry in /proc/<pid>/fd is a link to what the descriptor refers to. The comparison is
    // by text, so `file` must be an absolute path without links in it, as the kernel gives it.
    // With the error code, a process that has already gone gives an empty listing and so false,
    // and a descriptor closed in the meantime gives an empty path that matches nothing.
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (fs::read_symlink(fd.path(), error) == file) return true;
    }
    return false;
}

// Another process holds the log's lock: the program waits no longer than --timeout, and a
// stop signal ends the wait at once, asked once or at an interval; nothing is written.
TEST_F(UssdProgram, AHeldLockIsWaitedForWithinTheTimeoutAndAStopEndsTheWait) {
    ASSERT_TRUE(standIn_.Serve(R"({"replies": ["Баланс 7 р."]})"));
    Write(LogPath(), kEarlierLine);
    // flock takes the lock and keeps it for as long as the sleep runs, 600 s, which is longer than
    // all the waits of this test together.
    ChildProcess holder({"/usr/bin/flock", "--exclusive", LogPath().string(), "/bin/sleep", "600"},
                        {}, folder_.path() / "holder.out");
    // Starting the holder does not mean that it has the lock yet. Without this wait the program
    // could get there first and write its line.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const int fd = ::open(LogPath().c_str(), O_RDONLY);
            // A try without blocking: failure means that the holder has the lock. If the try
            // succeeds, the close below releases the lock at once, so that the probe does not keep
            // the holder out.
            const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            ::close(fd);
            return held;
        },
        20s));

    // The first case ends by the timeout alone. The other two allow a minute, far more than the 20
    // s this test waits, so only the signal can end them in time. The status after a stop depends
    // on --every: 0 with it, 1 without.
    const struct {
        std::vector<std::string> args;  // besides --code and --log
        bool stop;                      // SIGTERM once it waits at the lock
        int status;
        std::string message;  // empty for none
    } cases[] = {
        {{"--timeout", "1s"}, false, 1, "another program held its lock for all of 1 s"},
        {{"--timeout", "1m"}, true, 1, "stopped while waiting for the log's lock"},
        {{"--timeout", "1m", "--every", "1m"}, true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const fs::path output = folder_.path() / "locked.out";
        fs::remove(output);
        std::vector<std::string> args{USSD_BINARY, "--code", "*100#", "--log", LogPath().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildProcess ussd(args, {}, output);
        if (c.stop) {
            // The signal must find the program at the lock. Sent earlier, it would end the wait
            // for the reply instead, which has another message and a test of its own.
            ASSERT_TRUE(WaitUntil([&] { return HasOpen(ussd.pid(), LogPath()); }, 30s))
                << ReadFile(output);
            ::kill(ussd.pid(), SIGTERM);
        }
        ASSERT_TRUE(WaitUntil([&] { return !ussd.Running(); }, 20s)) << "still waiting";
        EXPECT_EQ(ussd.ExitStatus(), c.status) << ReadFile(output);
        if (c.message.empty()) {
            EXPECT_EQ(ReadFile(output), "");
        } else {
            ExpectOneErrorLine(ReadFile(output), c.message);
        }
        // The reply with the balance 7 has arrived by then, but it must not be written without the
        // lock.
        EXPECT_EQ(Log(), kEarlierLine);
    }
}

TEST_F(UssdProgram, AModemManagerThatGoesAwayMidRequestIsNamed) {
    // Both the reply after 60 s and the timeout of 2 min lie beyond the 30 s wait below, so an end
    // within it can only come from the service going away.
    ASSERT_TRUE(standIn_.Serve(R"({"replies": [{"sleep": 60}]})"));
    const fs::path output = folder_.path() / "gone.out";
    ChildProcess ussd(
        {USSD_BINARY, "--code", "*100#", "--log", LogPath().string(), "--timeout", "2m"}, {},
        output);
    // The request has to be under way before the service stops; otherwise the program would report
    // that ModemManager is not running, which is another case.
    ASSERT_TRUE(
        WaitUntil([&] { return standIn_.Calls().find("Initiate") != std::string::npos; }, 20s));
    standIn_.StopServing();
    ASSERT_TRUE(WaitUntil([&] { return !ussd.Running(); }, 30s)) << "still waiting for the reply";
    EXPECT_EQ(ussd.ExitStatus(), 1);
    ExpectOneErrorLine(ReadFile(output), "ModemManager went away while *100# was being asked");
    EXPECT_FALSE(fs::exists(LogPath()));
}

// What the modem, the network or the files say is quoted escaped and cut: each message is
// one line of bounded length, whatever is in it.
TEST_F(UssdProgram, EveryMessageIsOneBoundedLineWhateverItQuotes) {
    const std::string hostile = "Нет\\u001b[H данных\\u2028\\u0085\\u009b\\u202e";
    // All parts in `says` must be found. In the first case the newline right after the last escape
    // shows that a short text is not cut. The second repeats more than 1000 characters 1000 times,
    // over a million in all, and must be cut with a note of the full size.
    const struct {
        std::string parameters;
        std::vector<std::string> says;
    } cases[] = {
        {R"({"replies": [{"text": ")" + hostile + R"(", "times": 1}]})",
         {"no amount in the reply to *100#: Нет\\x1b[H данных\\u2028\\u0085\\u009b\\u202e\n"}},
        {R"({"replies": [{"text": ")" + hostile + std::string(1000, 'x') + R"(", "times": 1000}]})",
         {"no amount in the reply to *100#: Нет\\x1b[H данных\\u2028", "bytes in all)\n"}},
        {R"({"replies": [{"error": "org.freedesktop.ModemManager1.Error.MobileEquipment.Unknown",
             "message": ")" +
             hostile + R"("}]})",
         {"the network refused *100#: Нет\\x1b[H данных\\u2028"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.substr(0, 80));
        ASSERT_TRUE(standIn_.Serve(c.parameters));
        const Result run = Ussd({"--code", "*100#", "--log", LogPath().string()});
        EXPECT_EQ(run.status, 1);
        ExpectOneErrorLine(run.output, c.says.front());
        for (const std::string& part : c.says) {
            EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
        }
        // Well above the length of a cut message and far below the million characters of the
        // second case, so it fails if the cut is lost without depending on the exact limit.
        EXPECT_LT(run.output.size(), 4096u);
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
    }

    // The operator's code, from the modem: escaped too.
    ASSERT_TRUE(standIn_.Serve(R"({"operator": "250\u001b[2J01\u2028"})"));
    // There is no --code here, so the program has to look the operator up and quote it when
    // nothing is found. The operator's text carries an escape sequence that would clear the
    // screen.
    const Result run = Ussd({"--log", LogPath().string(), "--providers", kFixtureProviders});
    EXPECT_EQ(run.status, 1);
    ExpectOneErrorLine(run.output,
                       "no balance request is known for the operator 250\\x1b[2J01\\u2028; "
                       "pass --code");
}

// A stop signal that comes as early as it can, pending when the program starts, ends it as
// a later one does: asked at an interval that is the normal end, asked once a failure.
TEST_F(UssdProgram, AStopSignalAtTheVeryStartEndsItAsALaterOneDoes) {
    // The reply takes 6 s, so a program that misses the signal would go on to ask and wait; the
    // exit status and the message then tell the two apart.
    ASSERT_TRUE(standIn_.Serve(R"({"replies": [{"sleep": 6}]})"));
    // The signal is sent while blocked, and stays pending through the exec.
    const std::string early =
        "import os, signal, sys\n"
        "signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})\n"
        "os.kill(os.getpid(), signal.SIGTERM)\n"
        "os.execv(sys.argv[1], sys.argv[1:])\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--every", "1m"}, 0, ""},
        {{}, 1, "stopped before the reply came; nothing is written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const fs::path output = folder_.path() / "early.out";
        fs::remove(output);
        // Python runs the script given with -c, and the words after it become sys.argv[1:], which
        // the script passes on as the program's whole argument list. The exec keeps the process id
        // and also the signal mask, so the program starts with SIGTERM blocked as well as pending,
        // and the exit status read below is its own.
        std::vector<std::string> args{DBUSMOCK_PYTHON, "-c",    early,   USSD_BINARY,
                                      "--code",        "*100#", "--log", LogPath().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildProcess ussd(args, {}, output);
        ASSERT_TRUE(WaitUntil([&] { return !ussd.Running(); }, 20s)) << "the stop went unheard";
        EXPECT_EQ(ussd.ExitStatus(), c.status) << ReadFile(output);
        if (c.message.empty()) {
            EXPECT_EQ(ReadFile(output), "");
        } else {
            ExpectOneErrorLine(ReadFile(output), c.message);
        }
        EXPECT_FALSE(fs::exists(LogPath()));
    }
}

// The reply names 01.02.2027 on purpose: were the option ignored, that date would be in the log in
// place of the payday.
TEST_F(UssdProgram, ThePaydayOverridesTheRepliesDate) {
    ASSERT_TRUE(standIn_.Serve(R"({"replies": ["Баланс 10 р. до 01.02.2027"]})"));
    const Result run = Ussd({"--code", "*100#", "--log", LogPath().string(), "--payday", "31"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0, so January 2027 is held as 127 and 0. The
    // expected date is taken from PaydayDate, so this test shows that the option wins over the
    // reply, not how day 31 is fitted into a shorter month.
    const CalendarTime today{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0, 0};
    EXPECT_EQ(WithoutTime(Log()), "ussd 10 " + ussd::PaydayDate(today, 31));
}

TEST_F(UssdProgram, AModemThatCannotBeAskedIsNamedAndNothingIsSent) {
    // Cases without --code need the operator and the database; those with it get past both, so
    // that the state of the modem decides.
    const struct {
        std::string parameters;
        std::vector<std::string> args;  // besides --log and --providers
        std::string message;
    } cases[] = {
        {R"({"state": 3})", {"--code", "*100#"}, "the modem is disabled"},
        {R"({"state": 7})", {"--code", "*100#"}, "the modem is not registered in a network"},
        {R"({"state": -1})", {"--code", "*100#"}, "the modem has failed"},
        {R"({"no_modem": true})", {"--code", "*100#"}, "ModemManager has no modem"},
        {R"({"index": 2})",
         {"--code", "*100#", "--modem", "5"},
         "no modem /org/freedesktop/ModemManager1/Modem/5"},
        {R"({"ussd": false})", {"--code", "*100#"}, "the modem does not support USSD"},
        {R"({"operator": "99999"})",
         {},
         "no balance request is known for the operator 99999; "
         "pass --code"},
        {R"({"operator": ""})", {}, "the modem names no operator"},
        {R"({"operator": "23207"})",
         {},
         "the operator 23207 has several balance requests (*101#, *102#); pass --code"},
        {R"({})",
         {"--providers", "/nonexistent/serviceproviders.xml"},
         "cannot read the provider database /nonexistent/serviceproviders.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        ASSERT_TRUE(standIn_.Serve(c.parameters));
        std::vector<std::string> args{"--log", LogPath().string(), "--providers",
                                      kFixtureProviders};
        // Added after the fixture database, so the last case passes --providers twice and expects
        // the later value to win.
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result run = Ussd(args);
        EXPECT_EQ(run.status, 1);
        ExpectOneErrorLine(run.output, c.message);
        EXPECT_EQ(standIn_.Calls(), "");
        EXPECT_FALSE(fs::exists(LogPath()));
    }

    standIn_.StopServing();
    const Result run = Ussd({"--code", "*100#", "--log", LogPath().string()});
    EXPECT_EQ(run.status, 1);
    ExpectOneErrorLine(run.output, "ModemManager is not running");
}

TEST_F(UssdProgram, TheOperatorsCodeIsSentAfterAnOpenSessionIsCancelled) {
    // The index has to match --modem 3, or the modem would not be found. Operator 25099 is used
    // because its code, *102#, differs from the *100# of most tests, which shows that the code was
    // really looked up.
    ASSERT_TRUE(standIn_.Serve(
        R"({"operator": "25099", "session": 2, "index": 3, "replies": ["Баланс 5,00 р."]})"));
    const Result run =
        Ussd({"--log", LogPath().string(), "--providers", kFixtureProviders, "--modem", "3"});
    EXPECT_EQ(run.status, 0) << run.output;
    // The order matters: a network session that is still open has to be closed before a new
    // request can be started.
    EXPECT_EQ(standIn_.Calls(), "Cancel\nInitiate \"*102#\"\n");
    EXPECT_EQ(WithoutTime(Log()), "ussd 5.00");
}

TEST_F(UssdProgram, EveryAsksAtEachTickTriesAgainAfterAFailureAndStopsCleanly) {
    ASSERT_TRUE(standIn_.Serve(R"({"replies": ["Баланс 100 р.",
        {"error": "org.freedesktop.ModemManager1.Error.MobileEquipment.NetworkTimeout",
         "message": "Network timeout"},
        "Баланс 90 р.", "Баланс 80,50 р."]})"));
    const fs::path output = folder_.path() / "every.out";
    ChildProcess ussd(
        {USSD_BINARY, "--code", "*100#", "--log", LogPath().string(), "--every", "1s"}, {}, output);
    // The second condition ends the wait early when the program dies, and the assertion after it
    // then reports that with the output, without 30 s lost.
    ASSERT_TRUE(WaitUntil([&] { return Count(Log(), '\n') >= 3 || !ussd.Running(); }, 30s))
        << ReadFile(output);
    ASSERT_TRUE(ussd.Running()) << ReadFile(output);
    ::kill(ussd.pid(), SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return !ussd.Running(); }, 10s));
    EXPECT_EQ(ussd.ExitStatus(), 0);

    std::istringstream lines(Log());
    std::vector<std::string> written;
    // getline drops the newline; it is put back because WithoutTime is given whole lines elsewhere
    // in these tests.
    for (std::string line; std::getline(lines, line);) written.push_back(WithoutTime(line + '\n'));
    ASSERT_GE(written.size(), 3u) << Log();
    // Only the first three lines are compared, since the program may have asked again between the
    // third line and the signal.
    EXPECT_EQ(std::vector<std::string>(written.begin(), written.begin() + 3),
              (std::vector<std::string>{"ussd 100", "ussd 90", "ussd 80.50"}));
    EXPECT_TRUE(Log().ends_with('\n'));
    // The output of the whole run is one line, so the successful requests before and after the
    // failure print nothing.
    ExpectOneErrorLine(ReadFile(output), "the network refused *100#: Network timeout");
}

// At login the modem may still be searching for a network: with `--every 1h` the first
// balance comes soon after it registers, not an hour later.
TEST_F(UssdProgram, EveryAsksSoonAgainWhenTheModemRegistersLate) {
    // Both properties say that the modem is not registered yet. They are changed below while the
    // program runs.
    ASSERT_TRUE(standIn_.Serve(R"({"state": 7, "registration": 2, "replies": ["Баланс 55 р."]})"));
    const fs::path output = folder_.path() / "late.out";
    ChildProcess ussd(
        {USSD_BINARY, "--code", "*100#", "--log", LogPath().string(), "--every", "1h"}, {}, output);
    // The first attempt must have failed before the modem registers. Otherwise that attempt could
    // succeed, and nothing would be shown about trying again.
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadFile(output).find("not registered") != std::string::npos; }, 30s))
        << ReadFile(output);
    // The values carry their D-Bus types, unsigned here and signed for State. State is changed
    // last, so that once it says registered, the registration agrees with it.
    ASSERT_TRUE(standIn_.SetProperty("org.freedesktop.ModemManager1.Modem.Modem3gpp",
                                     "RegistrationState", "uint32:1"));
    ASSERT_TRUE(standIn_.SetProperty("org.freedesktop.ModemManager1.Modem", "State", "int32:8"));
    // A minute is far less than the interval of 1 h, so a line within it comes from an early retry
    // and not from the next regular tick.
    EXPECT_TRUE(WaitUntil([&] { return Count(Log(), '\n') >= 1 || !ussd.Running(); }, 60s))
        << "no balance after the modem registered: " << ReadFile(output);
    ASSERT_TRUE(ussd.Running()) << ReadFile(output);
    ::kill(ussd.pid(), SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return !ussd.Running(); }, 10s));
    EXPECT_EQ(ussd.ExitStatus(), 0);
    EXPECT_EQ(WithoutTime(Log()), "ussd 55");
    ExpectOneErrorLine(ReadFile(output), "the modem is not registered in a network");
    // One request in all: the attempt on the unregistered modem sent nothing, and the retry that
    // succeeded was not repeated.
    EXPECT_EQ(standIn_.Calls(), "Initiate \"*100#\"\n");
}

TEST_F(UssdProgram, AStopSignalWhileWaitingForTheReplyEndsItAtOnceAndCancelsTheSession) {
    // The 5 s allowed after the signal are less than the 6 s the reply takes, and the timeout is 1
    // min, so neither of them can pass for the signal.
    ASSERT_TRUE(standIn_.Serve(R"({"replies": [{"sleep": 6}]})"));
    Write(LogPath(), kEarlierLine);
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const fs::path output = folder_.path() / "stopped.out";
        ChildProcess ussd({USSD_BINARY, "--code", "*100#", "--log", LogPath().string(), "--every",
                           "1m", "--timeout", "1m"},
                          {}, output);
        ASSERT_TRUE(
            WaitUntil([&] { return standIn_.Calls().find("Initiate") != std::string::npos; }, 20s));
        ::kill(ussd.pid(), signal);
        ASSERT_TRUE(WaitUntil([&] { return !ussd.Running(); }, 5s))
            << "still waiting for the reply after the signal";
        EXPECT_EQ(ussd.ExitStatus(), 0) << ReadFile(output);
        EXPECT_EQ(Log(), kEarlierLine);
        // The stand-in takes the cancel once it is done sleeping.
        EXPECT_TRUE(
            WaitUntil([&] { return standIn_.Calls().find("Cancel") != std::string::npos; }, 15s))
            << standIn_.Calls();
        ASSERT_TRUE(standIn_.Serve(R"({"replies": [{"sleep": 6}]})"));
    }

    // Asked once, a stop before the reply is a failure that says so.
    const fs::path output = folder_.path() / "once.out";
    ChildProcess once({USSD_BINARY, "--code", "*100#", "--log", LogPath().string()}, {}, output);
    ASSERT_TRUE(
        WaitUntil([&] { return standIn_.Calls().find("Initiate") != std::string::npos; }, 20s));
    ::kill(once.pid(), SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return !once.Running(); }, 5s));
    EXPECT_EQ(once.ExitStatus(), 1);
    ExpectOneErrorLine(ReadFile(output), "stopped before the reply came; nothing is written");
    EXPECT_EQ(Log(), kEarlierLine);
}

TEST_F(UssdProgram, TheLogIsTheOneGivenOrTheSettingsOneAndNothingIsWrittenWhereItCannotBe) {
    ASSERT_TRUE(standIn_.Serve(R"({"replies": ["Баланс 1,00 р."]})"));

    // No --log and no log in the settings.
    Result run = Ussd({"--code", "*100#"});
    EXPECT_EQ(run.status, 1);
    ExpectOneErrorLine(run.output, "no log to write to");

    // Places that cannot take the line.
    ASSERT_EQ(::mkfifo((folder_.path() / "fifo").c_str(), 0600), 0);
    // A directory, a file whose folder does not exist and a FIFO. The message has to name the path
    // as it was given, followed by the reason.
    for (const fs::path& log :
         {folder_.path(), folder_.path() / "missing" / "kam.log", folder_.path() / "fifo"}) {
        run = Ussd({"--code", "*100#", "--log", log.string()});
        EXPECT_EQ(run.status, 1);
        ExpectOneErrorLine(run.output, "cannot write the log " + log.string() + ": ");
    }
    // The program makes a log that is absent but not the folder for it, so a mistyped path gives
    // an error and not a new tree of folders.
    EXPECT_FALSE(fs::exists(folder_.path() / "missing"));

    // The settings' log, made when it is not there yet.
    {
        // The block lets go of the settings key before the program starts and reads the same
        // registry file.
        auto key = store::StoreKey::CreateAndOpen(store::AtHive(registry::HivePath()));
        ASSERT_TRUE(key);
        const std::string path = LogPath().string();
        // Widens the path byte by byte into UTF-16, which is right for a path in plain ASCII.
        ASSERT_TRUE(key->WriteText(store::kLogPath, std::u16string(path.begin(), path.end())));
    }
    run = Ussd({"--code", "*100#"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(WithoutTime(Log()), "ussd 1.00");
}

// Adds to the fixture a start-up folder and the registry entry that leads to it, as the program
// and the startup runner both find the folder through the registry.
class UssdAutostart : public UssdProgram {
  protected:
    // Runs after the constructors, so LEDGERIX_REGISTRY is already set and HivePath gives the
    // test's own file. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        fs::create_directory(startUp_);
        // Sets the mode to 0700 outright, so that the folder does not depend on the umask of
        // whoever runs the tests.
        fs::permissions(startUp_, fs::perms::owner_all);
        const auto hive = registry::Hive::Open(registry::HivePath(), registry::Hive::Mode::Write);
        ASSERT_TRUE(hive);
        ASSERT_TRUE(hive->CreateKey("System\\Explorer\\Shell Folders"));
        const auto key = hive->OpenKey("System\\Explorer\\Shell Folders");
        ASSERT_TRUE(key);
        ASSERT_TRUE(hive->SetValue(*key, "StartUp", registry::ValueType::Sz,
                                   registry::EncodeSz(startUp_.u16string())));
    }
    // Reads the shortcut back through the parser of the startup code, so the comparison is on the
    // words a start would use, after quoting is undone.
    std::vector<std::string> ShortcutWords() const {
        return startup::ParseShortcut(ReadFile(Shortcut())).argv;
    }
    fs::path Shortcut() const { return startUp_ / "ledgerixussd.lnk"; }

    // The space in the name is intended: it shows that the path survives the registry and the
    // runner. The initialiser may use folder_ because the base class is built first.
    fs::path startUp_ = folder_.path() / "Start Up";
};

TEST_F(UssdAutostart, OneCommandPutsAShortcutThatTheStartupRunnerStarts) {
    // The space in the file name makes quoting necessary; without it the shortcut would come back
    // with the path split into two words.
    const std::string log = (folder_.path() / "my kam.log").string();
    Result run = Ussd({"--install-autostart", "--every", "30m", "--log", log});
    ASSERT_EQ(run.status, 0) << run.output;
    // The shortcut does not repeat the command line: the program's path is absolute with links
    // resolved, --install-autostart is gone, and --log comes before --every although it was given
    // after it.
    EXPECT_EQ(ShortcutWords(), (std::vector<std::string>{fs::canonical(USSD_BINARY).string(),
                                                         "--log", log, "--every", "30m"}));
    // Exactly 0600: the mask leaves the nine permission bits, so a right for the group or for
    // others would fail the comparison.
    EXPECT_EQ(fs::status(Shortcut()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const fs::path dryRun = folder_.path() / "startup.out";
    // The real runner reads the same registry and only lists what it would start, which shows that
    // the shortcut is found and understood outside the program that wrote it.
    EXPECT_EQ(RunToEnd({STARTUP_BINARY, "--dry-run"}, dryRun), 0) << ReadFile(dryRun);
    EXPECT_NE(ReadFile(dryRun).find("ledgerixussd.lnk"), std::string::npos) << ReadFile(dryRun);
    EXPECT_NE(ReadFile(dryRun).find("--every 30m"), std::string::npos) << ReadFile(dryRun);

    // Installing again replaces it whole; a value that a shortcut cannot hold changes nothing.
    run = Ussd({"--install-autostart", "--every", "1h", "--code", "*102#"});
    ASSERT_EQ(run.status, 0) << run.output;
    // The --log of the first installation is no longer there, so options are replaced and not
    // merged.
    EXPECT_EQ(ShortcutWords(), (std::vector<std::string>{fs::canonical(USSD_BINARY).string(),
                                                         "--code", "*102#", "--every", "1h"}));
    const std::string before = ReadFile(Shortcut());
    // The double quotes inside the pattern are what a shortcut cannot hold. The comparison with
    // `before` shows that the refusal comes before the old file is touched.
    run = Ussd({"--install-autostart", "--every", "1h", "--pattern", "Баланс \"(\\d+)\""});
    EXPECT_EQ(run.status, 1);
    ExpectOneErrorLine(run.output, "cannot be put in a shortcut");
    EXPECT_EQ(ReadFile(Shortcut()), before);
    // One entry after two installations and a refused one: no temporary file and no second
    // shortcut is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(startUp_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace ledgerix::testing
