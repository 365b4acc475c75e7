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
#include "log_append.h"
#include "modem_request.h"
#include "options.h"
#include "providers.h"
#include "shortcut_command.h"

namespace ledgerix::ussd {
namespace {

namespace fs = std::filesystem;

CalendarTime Day(int year, int month, int day) {
    return CalendarTime{year, month, day, 9, 5, 7, 0};
}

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
        EXPECT_EQ(PaydayDate(c.today, c.payday), c.date)
            << c.today.day << "." << c.today.month << "." << c.today.year << " payday " << c.payday;
    }
}

TEST(LogLine, TimeSourceBalanceAndDateOrNoDateColumn) {
    EXPECT_EQ(LogLine(Day(2027, 1, 2), "-5.30", "01.02.2027"), "09:05:07 ussd -5.30 01.02.2027\n");
    EXPECT_EQ(LogLine(Day(2027, 1, 2), "123.45", ""), "09:05:07 ussd 123.45\n");
}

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
    EXPECT_EQ(options->everyText, "30m");
    EXPECT_EQ(options->timeoutMs, 5000);
    EXPECT_EQ(options->payday, 25);
    EXPECT_TRUE(options->providers.empty());
    EXPECT_EQ(ParseOptions({}, error)->timeoutMs, 30'000);

    const std::vector<std::vector<std::string>> bad = {
        {"--code"},           {"--code", ""},      {"--code", "*100#\n"},
        {"--payday", "0"},    {"--payday", "32"},  {"--payday", "1x"},
        {"--every", "500ms"}, {"--every", "soon"}, {"--timeout", "10ms"},
        {"--log", ""},        {"--modem", ""},     {"--modem", "usb0"},
        {"--verbose"},        {"positional"},
    };
    for (const auto& args : bad) {
        error.clear();
        EXPECT_FALSE(ParseOptions(args, error)) << args.front();
        EXPECT_FALSE(error.empty()) << args.front();
    }
}

TEST(AutostartShortcut, TheRunnerReadsBackExactlyTheWordsGiven) {
    std::string error;
    Options options;
    options.log = "logs/my kam.log";
    options.pattern = "Остаток (\\S+) р";
    options.everyText = "30m";
    options.payday = 5;
    const std::vector<std::string> words =
        AutostartCommand("/opt/Ledgerix Tools/ledgerix-ussd", options, "/home/u");
    EXPECT_EQ(words, (std::vector<std::string>{
                         "/opt/Ledgerix Tools/ledgerix-ussd", "--log", "/home/u/logs/my kam.log",
                         "--pattern", "Остаток (\\S+) р", "--payday", "5", "--every", "30m"}));
    const auto line = ShortcutLine(words, error);
    ASSERT_TRUE(line) << error;
    EXPECT_TRUE(line->starts_with("0#\"/opt/Ledgerix Tools/ledgerix-ussd\" --log "));
    EXPECT_TRUE(line->ends_with(" --every 30m\r\n"));
    EXPECT_EQ(startup::ParseShortcut(*line).argv, words);

    EXPECT_EQ(startup::ParseShortcut(*ShortcutLine({"/bin/x", "", "a\tb"}, error)).argv,
              (std::vector<std::string>{"/bin/x", "", "a\tb"}));
    for (const std::string& word :
         std::vector<std::string>{"say \"hi\"", "two\nlines", "cr\r", std::string("nu\0l", 4)}) {
        error.clear();
        EXPECT_FALSE(ShortcutLine({"/bin/x", "--code", word}, error)) << word;
        EXPECT_FALSE(error.empty());
    }
}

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
        EXPECT_EQ(found.kind == Kind::Found ? found.code : found.problem, QString::fromUtf8(c.text))
            << c.operatorCode;
    }
    EXPECT_EQ(FindBalanceCode(QStringLiteral("/nonexistent/providers.xml"), "25001").kind,
              Kind::Unreadable);
}

TEST(FindBalanceCode, TheInstalledDatabaseReads) {
    const BalanceCode mts = FindBalanceCode(QStringLiteral(SYSTEM_PROVIDERS), "25001");
    ASSERT_EQ(mts.kind, BalanceCode::Kind::Found)
        << "mobile-broadband-provider-info: " << mts.problem.toStdString();
    EXPECT_EQ(mts.code, QStringLiteral("*100#"));
}

class Folder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ledgerix-ussd-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        path_ = pattern;
    }
    void TearDown() override { fs::remove_all(path_); }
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
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Ledgerix empties the log under the same lock: while it holds it, nothing is appended.
    const int holder = ::open(log.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::atomic<bool> appended{false};
    std::thread writer([&] {
        EXPECT_EQ(AppendLine(log, "12:00:01 ussd 2\n"), std::nullopt);
        appended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(appended) << "appended while the log was locked";
    ASSERT_EQ(::ftruncate(holder, 0), 0);  // emptied, as the reader does
    ::flock(holder, LOCK_UN);
    writer.join();
    ::close(holder);
    EXPECT_EQ(Read(log), "12:00:01 ussd 2\n");
}

TEST_F(Folder, AppendLineRefusesWhatIsNotARegularFile) {
    ASSERT_EQ(::mkfifo((path_ / "fifo").c_str(), 0600), 0);
    for (const fs::path& target : {path_, path_ / "fifo", path_ / "missing" / "kam.log"}) {
        const auto problem = AppendLine(target, "12:00:00 ussd 1\n");
        EXPECT_TRUE(problem) << target;
    }
    // With a reader on the FIFO it opens, and is still refused rather than written to.
    const int reader = ::open((path_ / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(AppendLine(path_ / "fifo", "x\n"), "it is not a regular file");
    ::close(reader);
}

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
    EXPECT_EQ(ChooseModem(objects, QStringLiteral("10"), problem)->path(), base + "10");
    EXPECT_EQ(ChooseModem(objects, base + "10", problem)->path(), base + "10");
    EXPECT_FALSE(ChooseModem(objects, QStringLiteral("1"), problem));  // not a modem
    EXPECT_EQ(problem, QStringLiteral("no modem ") + base + "1");
    EXPECT_FALSE(ChooseModem(objects, QStringLiteral("not a path"), problem));
    EXPECT_FALSE(ChooseModem({}, {}, problem));
    EXPECT_EQ(problem, QStringLiteral("ModemManager has no modem"));
}

TEST(StateProblem, OnlyARegisteredOrConnectedModemIsAsked) {
    for (int state = -1; state <= 7; ++state) EXPECT_FALSE(StateProblem(state).isEmpty()) << state;
    for (int state = 8; state <= 11; ++state) EXPECT_TRUE(StateProblem(state).isEmpty()) << state;
    EXPECT_TRUE(StateProblem(3).contains(QStringLiteral("disabled")));
}

}  // namespace
}  // namespace ledgerix::ussd
