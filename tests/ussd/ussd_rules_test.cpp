// ledgerix-ussd's rules without a bus: payment dates, the line, durations and options, the
// autostart shortcut's line, the provider database, the locked append, the modem chosen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "autostart_install.h"
#include "balance_line.h"
#include "core/shortcut_command.h"
#include "log_append.h"
#include "modem_request.h"
#include "options.h"
#include "providers.h"

namespace ledgerix::ussd {
namespace {

namespace fs = std::filesystem;

// The time of day is fixed at 09:05:07, which is the stamp the LogLine test expects; callers
// choose only the date.
CalendarTime Day(int year, int month, int day) {
    return CalendarTime{year, month, day, 9, 5, 7, 0};
}

// A payday past the month's end falls on its last day, and this has to be settled before comparing
// with today. On 30.04.2027 with payday 31 the day becomes 30, which is today, so the answer stays
// in April; comparing 31 first would give the same month a date it does not have.
TEST(PaydayDate, TheNextDthOfAMonthWithShortMonthsEndingEarly) {
    const struct {
        CalendarTime today;
        int payday;
        const char* date;
    } cases[] = {
        {Day(2027, 1, 15), 20, "20.01.2027"},
        {Day(2027, 1, 15), 15, "15.01.2027"},  // today is the day
        {Day(2027, 1, 15), 10, "10.02.2027"},
        {Day(2027, 12, 15), 10, "10.01.2028"},  // over the year's end
        {Day(2027, 1, 31), 30, "28.02.2027"},   // February has no 30th
        {Day(2028, 1, 31), 30, "29.02.2028"},   // a leap year
        {Day(2027, 4, 30), 31, "30.04.2027"},   // April's last day is today
        {Day(2027, 2, 1), 31, "28.02.2027"},
        {Day(2027, 3, 1), 1, "01.03.2027"},
    };
    for (const auto& c : cases) {
        // The rows have no names, so a failure prints today's date and the payday that led to it.
        EXPECT_EQ(PaydayDate(c.today, c.payday), c.date)
            << c.today.day << "." << c.today.month << "." << c.today.year << " payday " << c.payday;
    }
}

// An empty date drops the column together with the space before it, so the line has no trailing
// blank. The newline belongs to the line, since AppendLine is handed its text complete with the
// line's end.
TEST(LogLine, TimeSourceBalanceAndDateOrNoDateColumn) {
    EXPECT_EQ(LogLine(Day(2027, 1, 2), "-5.30", "01.02.2027"), "09:05:07 ussd -5.30 01.02.2027\n");
    EXPECT_EQ(LogLine(Day(2027, 1, 2), "123.45", ""), "09:05:07 ussd 123.45\n");
}

// A bare number counts as seconds, so "90" is 90'000 ms, but once a unit has been used each number
// needs its own: "1h30m" is 3'600'000 + 1'800'000, while "1h30" is refused. The limit is
// inclusive: 24d is 2'073'600'000 ms and passes, 25d does not. Of the two huge numbers, the first
// does not fit 64 bits at all, and the second fits a signed 64-bit integer exactly but is far over
// the limit.
TEST(ParseDuration, NumbersWithUnitsAndNothingElse) {
    const struct {
        const char* text;
        std::optional<std::int64_t> ms;
    } cases[] = {
        {"30m", 1'800'000},
        {"45s", 45'000},
        {"500ms", 500},
        {"2h", 7'200'000},
        {"1d", 86'400'000},
        {"1h30m", 5'400'000},
        {"90", 90'000},
        {"24d", kLongestDuration},
        {"25d", std::nullopt},
        {"1h30", std::nullopt},
        {"", std::nullopt},
        {"m", std::nullopt},
        {"-5s", std::nullopt},
        {"5x", std::nullopt},
        {"5 m", std::nullopt},
        {"99999999999999999999s", std::nullopt},
        {"9223372036854775807ms", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDuration(c.text), c.ms) << c.text;
}

TEST(ParseOptions, ValuesAreCheckedAndTheOnesGivenKept) {
    std::string error;
    const auto options = ParseOptions({"--code", "*100#", "--every", "30m", "--timeout", "5s",
                                       "--payday", "25", "--log", "kam.log", "--modem", "1"},
                                      error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->code, "*100#");
    EXPECT_EQ(options->everyMs, 1'800'000);
    // The period is kept twice, as milliseconds and as the text typed; the autostart command
    // repeats the text.
    EXPECT_EQ(options->everyText, "30m");
    EXPECT_EQ(options->timeoutMs, 5000);
    EXPECT_EQ(options->payday, 25);
    // An option that was not given stays empty, and the error string is not what tells success:
    // the returned optional is.
    EXPECT_TRUE(options->providers.empty());
    // No arguments at all is valid input and yields the defaults, here a timeout of 30 s.
    EXPECT_EQ(ParseOptions({}, error)->timeoutMs, 30'000);

    // Several of these pass a general check and fail the option's own. "500ms" and "10ms" are
    // proper durations for ParseDuration but too short for --every and --timeout; 0 and 32 lie
    // just outside the days 1 to 31; a code may not contain a line break.
    const std::vector<std::vector<std::string>> bad = {
        {"--code"},           {"--code", ""},      {"--code", "*100#\n"},
        {"--payday", "0"},    {"--payday", "32"},  {"--payday", "1x"},
        {"--every", "500ms"}, {"--every", "soon"}, {"--timeout", "10ms"},
        {"--log", ""},        {"--modem", ""},     {"--modem", "usb0"},
        {"--verbose"},        {"positional"},
    };
    for (const auto& args : bad) {
        // Cleared for each row, or a message left by the row before would satisfy the check that
        // this refusal explains itself.
        error.clear();
        EXPECT_FALSE(ParseOptions(args, error)) << args.front();
        EXPECT_FALSE(error.empty()) << args.front();
    }
}

// AutostartCommand turns options into words, ShortcutLine quotes them into one line, and
// startup::ParseShortcut splits that line again. The three must agree, because a word that changes
// on the way would start the program with other arguments.
TEST(AutostartShortcut, TheRunnerReadsBackExactlyTheWordsGiven) {
    std::string error;
    Options options;
    options.log = "logs/my kam.log";
    options.pattern = "Остаток (\\S+) р";
    options.everyText = "30m";
    options.payday = 5;
    const std::vector<std::string> words =
        AutostartCommand("/opt/Ledgerix Tools/ledgerix-ussd", options, "/home/u");
    // The relative log path is joined to the home folder given, as the shortcut cannot count on a
    // working directory. Options left unset add no words, and the period comes from everyText:
    // everyMs was not set here.
    EXPECT_EQ(words, (std::vector<std::string>{
                         "/opt/Ledgerix Tools/ledgerix-ussd", "--log", "/home/u/logs/my kam.log",
                         "--pattern", "Остаток (\\S+) р", "--payday", "5", "--every", "30m"}));
    const auto line = ShortcutLine(words, error);
    ASSERT_TRUE(line) << error;
    // Only words that need quotes get them: the program's path has a space and is quoted, --log is
    // not.
    EXPECT_TRUE(line->starts_with("0#\"/opt/Ledgerix Tools/ledgerix-ussd\" --log "));
    EXPECT_TRUE(line->ends_with(" --every 30m\r\n"));
    EXPECT_EQ(startup::ParseShortcut(*line).argv, words);

    // An empty word and one with a tab must survive the round trip too; without quotes the first
    // would vanish.
    EXPECT_EQ(startup::ParseShortcut(*ShortcutLine({"/bin/x", "", "a\tb"}, error)).argv,
              (std::vector<std::string>{"/bin/x", "", "a\tb"}));
    // A double quote, a line feed, a carriage return and a NUL are refused rather than escaped.
    // The length 4 keeps the NUL inside the last word; built from the literal alone, the string
    // would end after "nu".
    for (const std::string& word :
         std::vector<std::string>{"say \"hi\"", "two\nlines", "cr\r", std::string("nu\0l", 4)}) {
        error.clear();
        EXPECT_FALSE(ShortcutLine({"/bin/x", "--code", word}, error)) << word;
        EXPECT_FALSE(error.empty());
    }
}

// The operator code must match whole: "2500" and "250011" are one digit short of and one digit
// longer than the known 25001, and both are Unknown. When one operator has several codes none is
// picked, and the problem lists them.
TEST(FindBalanceCode, TheOperatorsCodeFromTheDatabase) {
    const QString fixture = QStringLiteral(USSD_FIXTURES "/serviceproviders.xml");
    using Kind = BalanceCode::Kind;
    const struct {
        const char* operatorCode;
        Kind kind;
        const char* text;
    } cases[] = {
        {"25001", Kind::Found, "*100#"},
        {"25099", Kind::Found, "*102#"},
        {"310410", Kind::Found, "*777#"},
        {"23210", Kind::Found, "*105#"},
        {"23207", Kind::Ambiguous, "*101#, *102#"},
        {"25050", Kind::Unknown, ""},
        {"2500", Kind::Unknown, ""},
        {"250011", Kind::Unknown, ""},
        {"", Kind::Unknown, ""},
    };
    for (const auto& c : cases) {
        const BalanceCode found = FindBalanceCode(fixture, QString::fromLatin1(c.operatorCode));
        EXPECT_EQ(found.kind, c.kind) << c.operatorCode;
        // The text column is the code for a Found row and the problem for the others.
        EXPECT_EQ(found.kind == Kind::Found ? found.code : found.problem, QString::fromUtf8(c.text))
            << c.operatorCode;
    }
    // A file that cannot be read is kept apart from an operator that is not in it.
    EXPECT_EQ(FindBalanceCode(QStringLiteral("/nonexistent/providers.xml"), "25001").kind,
              Kind::Unreadable);
}

// This one reads the database at the path SYSTEM_PROVIDERS, not the fixture, so its result depends
// on the package installed on the machine.
TEST(FindBalanceCode, TheInstalledDatabaseReads) {
    const BalanceCode mts = FindBalanceCode(QStringLiteral(SYSTEM_PROVIDERS), "25001");
    ASSERT_EQ(mts.kind, BalanceCode::Kind::Found)
        << "mobile-broadband-provider-info: " << mts.problem.toStdString();
    EXPECT_EQ(mts.code, QStringLiteral("*100#"));
}

// Gives each test a new directory of its own and removes it with its contents afterwards, so tests
// can leave FIFOs, links and large files behind.
class Folder : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string, and it
        // holds the real path after the call.
        std::string pattern = (fs::temp_directory_path() / "ledgerix-ussd-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        path_ = pattern;
    }
    void TearDown() override { fs::remove_all(path_); }
    static void Write(const fs::path& file, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and the code under test sees all of it.
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path path_;
};

TEST_F(Folder, AppendLineWaitsForTheLogsLockAndAppendsWholeLines) {
    const fs::path log = path_ / "kam.log";
    EXPECT_EQ(AppendLine(log, "12:00:00 ussd 1 \n"), std::nullopt);  // made when missing
    // A new log is readable and writable by its owner alone, mode 0600.
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Ledgerix empties the log under the same lock: while it holds it, nothing is appended.
    const int holder = ::open(log.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    // flock belongs to the open file description, not to the process, so this lock also holds off
    // a thread of the same process that opens the file for itself.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::atomic<bool> appended{false};
    std::thread writer([&] {
        EXPECT_EQ(AppendLine(log, "12:00:01 ussd 2\n"), std::nullopt);
        appended = true;
    });
    // Gives the writer time to reach the lock; without the pause, "not appended" could just mean
    // the thread had not run yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(appended) << "appended while the log was locked";
    ASSERT_EQ(::ftruncate(holder, 0), 0);  // emptied, as the reader does
    ::flock(holder, LOCK_UN);
    writer.join();
    ::close(holder);
    // The line must land at the file's new end. The first line was 17 bytes long, so a write at
    // the end as it was before the truncation would leave 17 zero bytes in front.
    EXPECT_EQ(Read(log), "12:00:01 ussd 2\n");
}

TEST_F(Folder, AppendLineRefusesWhatIsNotARegularFile) {
    ASSERT_EQ(::mkfifo((path_ / "fifo").c_str(), 0600), 0);
    // With no reader, a blocking open of the FIFO for writing would hang here, so this loop also
    // shows that the append does not wait for one.
    for (const fs::path& target : {path_, path_ / "fifo", path_ / "missing" / "kam.log"}) {
        const auto problem = AppendLine(target, "12:00:00 ussd 1\n");
        EXPECT_TRUE(problem) << target;
    }
    // With a reader on the FIFO it opens, and is still refused rather than written to.
    const int reader = ::open((path_ / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets the reading end open at once although there is no writer.
    ASSERT_GE(reader, 0);
    EXPECT_EQ(AppendLine(path_ / "fifo", "x\n"), "it is not a regular file");
    ::close(reader);
}

// A log that is not the user's own regular file is refused, by the check made before the
// request and by the append alike, and nothing is written or made.
TEST_F(Folder, ALogThatIsNotTheUsersOwnIsRefused) {
    const fs::path own = path_ / "own.log";
    Write(own, "11:00:00 s1 500\n");
    // The first link leads to a log that would pass by itself, so it is the link that is refused.
    // The second leads to nothing, and an open that follows links and creates files would make its
    // target.
    ASSERT_EQ(::symlink(own.c_str(), (path_ / "link.log").c_str()), 0);
    ASSERT_EQ(::symlink((path_ / "nowhere.log").c_str(), (path_ / "dangling.log").c_str()), 0);
    const fs::path others = path_ / "others.log";
    Write(others, "");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::mkfifo((path_ / "fifo").c_str(), 0600), 0);
    const struct {
        fs::path log;
        const char* problem;  // the start of it
    } cases[] = {
        {path_ / "link.log", "it is a symbolic link"},
        {path_ / "dangling.log", "it is a symbolic link"},
        {path_ / "fifo", "cannot open it"},  // no reader: refused without waiting
        {path_, "cannot open it: Is a directory"},
        {path_ / "missing" / "kam.log", "cannot open it: No such file or directory"},
        {others, root ? "it belongs to another user (uid 65534)" : "cannot open it"},
    };
    // CheckLog and AppendLine must give the same reason, so that a log accepted before the request
    // is not refused on those grounds after it. Only the start is compared, since the system's own
    // error text may follow.
    for (const auto& c : cases) {
        const auto checked = CheckLog(c.log);
        ASSERT_TRUE(checked) << c.log;
        EXPECT_TRUE(checked->starts_with(c.problem)) << c.log << ": " << *checked;
        const auto appended = AppendLine(c.log, "12:00:00 ussd 1\n");
        ASSERT_TRUE(appended) << c.log;
        EXPECT_TRUE(appended->starts_with(c.problem)) << c.log << ": " << *appended;
    }
    EXPECT_EQ(Read(own), "11:00:00 s1 500\n");
    EXPECT_EQ(Read(others), "");
    EXPECT_FALSE(fs::exists(path_ / "nowhere.log"));

    // The user's own log, and one still to be made in a folder that takes it, pass.
    EXPECT_EQ(CheckLog(own), std::nullopt);
    EXPECT_EQ(CheckLog(path_ / "new.log"), std::nullopt);
    EXPECT_FALSE(fs::exists(path_ / "new.log")) << "made by the check";
}

// Another process holds the log's lock: the wait ends at the timeout, or at once when the
// stop pipe has something to read, and nothing is written either way.
TEST_F(Folder, TheLockIsWaitedForWithinTheTimeoutAndAStopEndsTheWait) {
    const fs::path log = path_ / "kam.log";
    Write(log, "11:00:00 s1 500\n");
    const int holder = ::open(log.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    // The byte is there before any wait begins, so the pipe's reading end is ready from the start.
    ASSERT_EQ(::write(stop[1], "\x0f", 1), 1);

    // A wait is a time in milliseconds and a descriptor that ends it early, with -1 for the
    // descriptor when there is none to watch. The 60'000 row would last a minute if the stop were
    // not noticed. Whole seconds are reported as such: 2000 becomes "2 s", 300 stays "300 ms".
    const struct {
        LockWait wait;
        Appended end;
        const char* problem;
    } cases[] = {
        {{300, -1}, Appended::Failed, "another program held its lock for all of 300 ms"},
        {{2000, -1}, Appended::Failed, "another program held its lock for all of 2 s"},
        {{-1, stop[0]}, Appended::Stopped, ""},
        {{60'000, stop[0]}, Appended::Stopped, ""},
    };
    for (const auto& c : cases) {
        std::string problem;
        // A stop is not a failure, so it leaves the problem empty.
        EXPECT_EQ(AppendLine(log, "12:00:00 ussd 1\n", c.wait, problem), c.end) << c.problem;
        EXPECT_EQ(problem, c.problem);
    }
    char left = 0;
    // The append may look at the pipe but not read from it: the byte served both stop rows and
    // must still be there for whoever owns the pipe.
    EXPECT_EQ(::read(stop[0], &left, 1), 1) << "the stop was taken from its owner";
    ::close(stop[0]);
    ::close(stop[1]);
    ::flock(holder, LOCK_UN);
    ::close(holder);
    EXPECT_EQ(Read(log), "11:00:00 s1 500\n");

    std::string problem;
    // The same 300 ms wait succeeds once the lock is free, so the earlier failures came from the
    // lock alone.
    EXPECT_EQ(AppendLine(log, "12:00:01 ussd 2\n", LockWait{300, -1}, problem), Appended::Written)
        << problem;
    EXPECT_EQ(Read(log), "11:00:00 s1 500\n12:00:01 ussd 2\n");
}

TEST_F(Folder, TheProviderDatabaseIsABoundedRegularFile) {
    ASSERT_EQ(::mkfifo((path_ / "fifo").c_str(), 0600), 0);
    const fs::path large = path_ / "large.xml";
    Write(large, "");
    // Sets the size without writing the contents; one byte over the limit is enough to be refused.
    fs::resize_file(large, static_cast<std::uintmax_t>(kLargestDatabase) + 1);
    const fs::path bound = path_ / "bound.xml";
    const std::string fixture = Read(USSD_FIXTURES "/serviceproviders.xml");
    // Pads the fixture with spaces to exactly the limit. XML allows blanks after the root element,
    // so the file still parses and shows that the limit itself is accepted.
    Write(bound,
          fixture + std::string(static_cast<std::size_t>(kLargestDatabase) - fixture.size(), ' '));
    const struct {
        fs::path file;
        BalanceCode::Kind kind;
        const char* problem;
    } cases[] = {
        {path_ / "fifo", BalanceCode::Kind::Unreadable, "it is not a regular file"},
        {path_, BalanceCode::Kind::Unreadable, "it is not a regular file"},
        {large, BalanceCode::Kind::Unreadable, "it is larger than 8 MiB"},
        {path_ / "missing.xml", BalanceCode::Kind::Unreadable, "No such file or directory"},
        {bound, BalanceCode::Kind::Found, ""},
    };
    for (const auto& c : cases) {
        const BalanceCode found = FindBalanceCode(QString::fromStdString(c.file), "25001");
        EXPECT_EQ(found.kind, c.kind) << c.file;
        EXPECT_EQ(found.problem.toStdString(), c.problem) << c.file;
    }
}

TEST(FindBalanceCode, ACodeThatCouldNotBeGivenAsCodeIsNotSent) {
    // The code goes into the XML unescaped, so a row can hold either a raw line break or a
    // reference such as &#10;, which the XML reader turns into the same character. The check
    // therefore has to come after parsing.
    const auto database = [](const char* code) {
        return QByteArray(R"(<serviceproviders format="2.0"><country code="ru"><provider>
            <gsm><network-id mcc="250" mnc="01"/><balance-check><ussd>)") +
               code + "</ussd></balance-check></gsm></provider></country></serviceproviders>";
    };
    using Kind = BalanceCode::Kind;
    const struct {
        const char* code;
        Kind kind;
        const char* text;  // the code, as found or refused
    } cases[] = {
        {"*100#", Kind::Found, "*100#"},
        {"  *100#\n ", Kind::Found, "*100#"},  // blanks around it are the file's layout
        {"*100#\n#evil", Kind::NotACode, "*100#\n#evil"},
        {"*100#&#10;#evil", Kind::NotACode, "*100#\n#evil"},
        {"*100#&#9;#evil", Kind::NotACode, "*100#\t#evil"},
        {"*100#&#x7f;", Kind::NotACode, "*100#\x7f"},
    };
    for (const auto& c : cases) {
        const BalanceCode found = FindBalanceCodeIn(database(c.code), "25001");
        EXPECT_EQ(found.kind, c.kind) << c.code;
        // A refused code is still returned, so the caller can show what was in the database.
        EXPECT_EQ(found.code.toStdString(), c.text) << c.code;
    }
    // Digits alone hold no forbidden character, so the length is what gets this one refused.
    const std::string tooLong(161, '1');
    EXPECT_EQ(FindBalanceCodeIn(database(tooLong.c_str()), "25001").kind, Kind::NotACode);
}

// Only a balance that Ledgerix's reader converts is written; its limit is 255 characters.
TEST(ReaderTakes, WhatTheLogReaderConverts) {
    // Leading zeros separate length from value: 252 zeros and "999" make 255 characters and pass,
    // one more zero makes 256 and fails. A minus sign counts as a character, so it leaves room for
    // 251 zeros. The value may reach 1000000000000 either way, but not .01 more, and 255 nines fit
    // the length yet not the range.
    const struct {
        std::string balance;
        bool taken;
    } cases[] = {
        {"123.45", true},
        {"-5.30", true},
        {"0", true},
        // As long as the reader reads, and no longer; within what a balance can be.
        {std::string(252, '0') + "999", true},
        {std::string(253, '0') + "999", false},
        {"-" + std::string(251, '0') + "999", true},
        {"-" + std::string(252, '0') + "999", false},
        {"1000000000000", true},
        {"-1000000000000", true},
        {"1000000000000.01", false},
        {std::string(255, '9'), false},
        {"1." + std::string(253, '5'), true},
        {"1." + std::string(254, '5'), false},
        {"", false},
    };
    // Prints the length, as the longest rows are hundreds of characters that differ only in their
    // count.
    for (const auto& c : cases) EXPECT_EQ(ReaderTakes(c.balance), c.taken) << c.balance.size();
}

// Indexes are compared as numbers: as text "10" would sort before "2". Object 1 has the lowest
// index but lacks the modem interface, so it is passed over, and asking for it by name fails as
// well.
TEST(ChooseModem, TheLowestIndexOrTheOneNamed) {
    const QVariantMap noProperties;
    const InterfaceProperties modem{{QString::fromLatin1(kModemInterface), noProperties}};
    const InterfaceProperties other{{QStringLiteral("org.example.Other"), noProperties}};
    const QString base = QStringLiteral("/org/freedesktop/ModemManager1/Modem/");
    const ManagedObjects objects{{QDBusObjectPath(base + "10"), modem},
                                 {QDBusObjectPath(base + "2"), modem},
                                 {QDBusObjectPath(base + "1"), other}};
    QString problem;
    EXPECT_EQ(ChooseModem(objects, {}, problem)->path(), base + "2");
    // A modem can be named by its index or by its whole object path; both lead to the same object.
    EXPECT_EQ(ChooseModem(objects, QStringLiteral("10"), problem)->path(), base + "10");
    EXPECT_EQ(ChooseModem(objects, base + "10", problem)->path(), base + "10");
    EXPECT_FALSE(ChooseModem(objects, QStringLiteral("1"), problem));  // not a modem
    // The message gives the full path even though only the index was asked for.
    EXPECT_EQ(problem, QStringLiteral("no modem ") + base + "1");
    EXPECT_FALSE(ChooseModem(objects, QStringLiteral("not a path"), problem));
    EXPECT_FALSE(ChooseModem({}, {}, problem));
    EXPECT_EQ(problem, QStringLiteral("ModemManager has no modem"));
}

// An empty answer means the modem may be asked. In ModemManager's numbering 8 is registered and 11
// connected, with the changes between them at 9 and 10; everything lower, from failed at -1 to
// searching at 7, has to give a reason.
TEST(StateProblem, OnlyARegisteredOrConnectedModemIsAsked) {
    for (int state = -1; state <= 7; ++state) EXPECT_FALSE(StateProblem(state).isEmpty()) << state;
    for (int state = 8; state <= 11; ++state) EXPECT_TRUE(StateProblem(state).isEmpty()) << state;
    EXPECT_TRUE(StateProblem(3).contains(QStringLiteral("disabled")));
}

}  // namespace
}  // namespace ledgerix::ussd
