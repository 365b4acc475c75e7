#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/amount_parse.h"
#include "core/column_split.h"
#include "core/service_state.h"
#include "long_path_tree.h"
#include "platform/fakes/fake_platform.h"
#include "store/log_reader.h"
#include "test_support.h"

namespace ledgerix {
namespace {

using testing::Line;
using testing::ReadFile;
using testing::WriteFile;

class LogReader : public ::testing::Test {
  protected:
    // One reading, a poll after the last one.
    LogReading Read() {
        const LogReading reading =
            ReadBalanceLog({log, record}, state.balance, platform.clock.MonotonicMs(),
                           state.separators, platform.locale, {}, observer);
        platform.clock.AdvanceMs(kTailSettleMs);
        return reading;
    }

    fakes::FakePlatform platform;
    ServiceState state;
    LogLineObserver observer;  // sees every line Read() takes, when set
    testing::TempDir dir;
    std::string log = dir.Path("kam.log");
    std::string record = dir.Path("registry.db-logcut");
};

struct ReadCase {
    const char* name;
    double held;  // the balance held when the reading begins
    std::string content;
    double current;
    double debits;  // what the day's counter adds
    bool moved;     // whether a notification is due
    std::string date;
    std::string left;  // what stays in the log
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class LogReaderCases : public LogReader, public ::testing::WithParamInterface<ReadCase> {};

// The net change is shown, every fall is counted, and what was read goes from the log.
TEST_P(LogReaderCases, ShowsTheNetChangeAndCountsEveryDebit) {
    const ReadCase& c = GetParam();
    state.balance.current = c.held;
    WriteFile(log, c.content);

    const LogReading reading = Read();

    EXPECT_EQ(reading.outcome, LogReadOutcome::Completed);
    EXPECT_EQ(state.balance.current, c.current);
    EXPECT_EQ(state.balance.previous, c.held);
    EXPECT_EQ(state.balance.change, c.held - c.current);
    EXPECT_EQ(reading.debits, c.debits);
    EXPECT_EQ(reading.moved, c.moved);
    EXPECT_EQ(state.balance.paymentDateText, c.date);
    EXPECT_EQ(ReadFile(log), c.left);
    EXPECT_EQ(reading.emptied, c.left != c.content);
}

const std::string kNoDate = kNoData;
const std::string kStatus = "10:02 s1 disconnected";

INSTANTIATE_TEST_SUITE_P(
    Cases, LogReaderCases,
    ::testing::Values(
        // One empty line: nothing converts, nothing changes, the file stays.
        ReadCase{"Empty", 7.0, "", 7.0, 0.0, false, kNoDate, ""},
        // The first reading after start: a top-up of the whole balance, and the log emptied.
        ReadCase{"FirstReading", 0.0, Line("100", "01.02.2027") + "\n", 100.0, 0.0, true,
                 "01.02.2027", ""},
        ReadCase{"FirstReadingWithADebit", 0.0, Line("100") + "\n" + Line("90") + "\n", 90.0, 10.0,
                 true, "25.12.2026", ""},
        // Two debits between two polls: both are counted.
        ReadCase{"TwoDebitsTogether", 100.0, Line("90") + "\n" + Line("80") + "\n", 80.0, 20.0,
                 true, "25.12.2026", ""},
        // A debit, then a line without a balance: counted, shown, and the log emptied.
        ReadCase{"DebitThenStatusLine", 100.0, Line("90") + "\n" + kStatus + "\n", 90.0, 10.0, true,
                 "25.12.2026", ""},
        ReadCase{"DebitThenTopUp", 100.0,
                 Line("90") + "\n" + Line("150") + "\n" + Line("140") + "\n", 140.0, 20.0, true,
                 "25.12.2026", ""},
        // A last line without a line end is left for a later reading (it may be half
        // written), and the lines before it stay with it until then: kept, and read on after.
        ReadCase{"StatusLinesBetweenDebits", 100.0,
                 kStatus + "\n" + Line("90") + "\n" + kStatus + "\n\n" + Line("85", "x") + "\n" +
                     kStatus,
                 85.0, 15.0, true, "x",
                 kStatus + "\n" + Line("90") + "\n" + kStatus + "\n\n" + Line("85", "x") + "\n" +
                     kStatus},
        // Back where it was: no net change, but a debit and a top-up happened.
        ReadCase{"BackWhereItWas", 100.0, Line("90") + "\n" + Line("100") + "\n", 100.0, 10.0, true,
                 "25.12.2026", ""},
        // The same balance again: nothing to show, but the line is taken out all the same.
        ReadCase{"SameBalance", 100.0, Line("100", "02.01.2027") + "\n", 100.0, 0.0, false,
                 "02.01.2027", ""},
        ReadCase{"UnconvertibleLastLine", 0.0,
                 Line("100") + "\n" + Line("90") + "\n" + Line("n/a") + "\n", 90.0, 10.0, true,
                 "25.12.2026", ""},
        ReadCase{"OverflowLastLine", 100.0, Line("90") + "\n" + Line("1e999") + "\n", 90.0, 10.0,
                 true, "25.12.2026", ""},
        ReadCase{"NoDateColumn", 5.0, "12:00:01 s42 100\n", 100.0, 0.0, true, "", ""},
        ReadCase{"EmptyDateColumn", 5.0, "12:00:01 s42 100 \n", 100.0, 0.0, true, "", ""},
        // No good line at all: the log stays as it is.
        ReadCase{"OnlyStatusLines", 5.0, "12:00:01 100\n" + kStatus + "\n", 5.0, 0.0, false,
                 kNoDate, "12:00:01 100\n" + kStatus + "\n"},
        // Line ends of every kind, mixed, and a last line without one, left.
        ReadCase{"LineEnds", 0.0,
                 Line("10") + "\r\n" + Line("8") + "\r" + Line("9") + "\n" + Line("4") + "\r\n" +
                     Line("6", "x"),
                 4.0, 7.0, true, "25.12.2026",
                 Line("10") + "\r\n" + Line("8") + "\r" + Line("9") + "\n" + Line("4") + "\r\n" +
                     Line("6", "x")},
        ReadCase{"CrOnly", 100.0, Line("90") + "\r" + Line("80") + "\r", 80.0, 20.0, true,
                 "25.12.2026", ""},
        ReadCase{"CrLfSplitByAnEmptyLine", 100.0, Line("95") + "\r\n\r\n" + Line("90") + "\r\n",
                 90.0, 10.0, true, "25.12.2026", ""},
        // A 0x1A ends the text: the bytes up to it go, what follows is the next reading's.
        ReadCase{"EndOfTextAfterADebit", 100.0, Line("90") + "\n\x1A" + Line("50") + "\n", 90.0,
                 10.0, true, "25.12.2026", Line("50") + "\n"},
        ReadCase{"EndOfTextFirst", 3.0, "\x1A" + Line("50") + "\n", 3.0, 0.0, false, kNoDate,
                 Line("50") + "\n"},
        ReadCase{"ALoneEndOfText", 3.0, "\x1A", 3.0, 0.0, false, kNoDate, ""},
        ReadCase{"SameBalanceBeforeEndOfText", 100.0,
                 Line("100") + "\r\n\x1A" + Line("90") + "\r\n\x1A", 100.0, 0.0, false,
                 "25.12.2026", Line("90") + "\r\n\x1A"},
        ReadCase{"StatusLineBeforeEndOfText", 100.0, kStatus + "\x1A" + Line("90"), 100.0, 0.0,
                 false, kNoDate, kStatus + "\x1A" + Line("90")},
        // A run of 0x1A is one end of text (what a cut broke off leaves), taken whole.
        ReadCase{"ARunOfEndsOfText", 100.0, Line("90") + "\n\x1A\x1A\x1A" + Line("50") + "\n", 90.0,
                 10.0, true, "25.12.2026", Line("50") + "\n"},
        ReadCase{"OnlyARunOfEndsOfText", 3.0, "\x1A\x1A\x1A\x1A", 3.0, 0.0, false, kNoDate, ""},
        // Bytes are taken as they are: an 8-bit date text passes unchanged.
        ReadCase{"EightBitDate", 0.0, Line("9,5", "\xc4\xe0\xf2\xe0") + "\n", 9.5, 0.0, true,
                 "\xc4\xe0\xf2\xe0", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogReader, ReadsTheLocaleDecimalSeparatorAtEveryCall) {
    WriteFile(log, Line("12.50") + "\n");
    platform.locale.decimal = ',';
    state.separators = {',', ' '};
    ASSERT_EQ(Read().outcome, LogReadOutcome::Completed);
    EXPECT_EQ(state.balance.current, 12.5);

    // The user switched to "." since the start: "12,50" becomes "12.50", which the startup
    // separators refuse, so the line is passed over.
    WriteFile(log, Line("12,50") + "\n" + Line("11") + "\n" + Line("12,50") + "\n");
    platform.locale.decimal = '.';
    ASSERT_EQ(Read().outcome, LogReadOutcome::Completed);
    EXPECT_EQ(state.balance.current, 11.0);
    EXPECT_EQ(state.balance.change, 1.5);
}

TEST_F(LogReader, ALongLogHandsEveryLineToTheObserverOnce) {
    std::string content;
    std::vector<std::string> written;
    for (int i = 0; i < 20000; ++i) {
        written.push_back(Line(std::to_string(100000 - i)));
        content += written.back() + (i % 2 ? "\r\n" : "\n");
    }
    WriteFile(log, content);
    std::vector<std::string> seen;
    observer = ([&](std::string_view line) { seen.emplace_back(line); });

    ASSERT_EQ(Read().outcome, LogReadOutcome::Completed);

    EXPECT_EQ(seen, written);
    EXPECT_EQ(state.balance.current, 100000 - 19999);
    EXPECT_EQ(state.balance.change, -(100000 - 19999));
    EXPECT_EQ(ReadFile(log), "");
}

// Logs larger than the reading's buffer, with long lines that span buffers: a long line
// gives what its columns give, with the date cut to what a reading takes. Two readings: a
// last line without a line end is taken by the second.
TEST_F(LogReader, LargeLogsKeepTheLineByLineResult) {
    const std::string garbage = std::string(80'000, 'x') + "\n";  // a line of no balance
    std::string good;  // balances 5000 down to 1, dated "0" to "4999"
    for (int i = 0; i < 5000; ++i) good += Line(std::to_string(5000 - i), std::to_string(i)) + "\n";
    const std::string longDate(200'000, 'd');
    const std::string cutDate = longDate.substr(0, kMaxDateText);
    const std::string longLine = "t s 77 " + longDate;  // spans buffers
    const std::string longFirstColumns = std::string(100'000, 'a') + " " +
                                         std::string(70'000, 'b') + " 42 date " +
                                         std::string(90'000, 'z') + " 1";
    const std::string longBalance = "t s " + std::string(300, '1') + " date";
    const std::string zeros = "t s 0" + std::string(kMaxAmountText - 2, '0') + "5 ok";
    const struct {
        std::string content;
        double current;
        double debits;
        std::string date;
    } cases[] = {
        {good + garbage, 1.0, 4999.0, "4999"},
        {good + garbage + Line("12") + "\n", 12.0, 4999.0, "25.12.2026"},
        {good + "\r\n" + garbage + "\r" + Line("13", "last"), 13.0, 4999.0, "last"},
        {garbage + garbage, 9.0, 0.0, kNoData},
        {good + longLine, 77.0, 4999.0, cutDate},
        {longLine + "\n" + garbage, 77.0, 0.0, cutDate},
        {good + longFirstColumns + "\r\n", 42.0, 4999.0, "date"},
        {Line("8", "before") + "\n" + longBalance + "\n" + garbage + zeros, 5.0, 4.0, "ok"},
        {good + garbage + "\x1A" + Line("1"), 1.0, 4999.0, "4999"},
        // Long lines within one buffer: the good one's date outlives the next ones.
        {"t s 77 " + std::string(5000, 'e') + "\n" + std::string(6000, 'x') + "\n" +
             std::string(7000, 'y') + "\n",
         77.0, 0.0, std::string(kMaxDateText, 'e')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.substr(0, 20));
        state = {};
        observer = {};
        state.balance.current = 9.0;
        WriteFile(log, c.content);

        const LogReading first = Read();
        ASSERT_EQ(first.outcome, LogReadOutcome::Completed);
        const LogReading second = Read();
        ASSERT_EQ(second.outcome, LogReadOutcome::Completed);

        EXPECT_EQ(state.balance.current, c.current);
        EXPECT_EQ(first.debits + second.debits, c.debits);
        EXPECT_TRUE(state.balance.paymentDateText == c.date);
    }
}

// A line of 1 GiB without a line end (a log made with truncate -s 1G) is read through the
// buffer: only the bytes its columns can use are kept.
TEST_F(LogReader, AHugeLineIsSkippedNotHeld) {
    WriteFile(log, "12:00 s1 ");
    ASSERT_EQ(::truncate(log.c_str(), std::int64_t{1} << 30), 0);
    testing::AppendFile(log, " 25.12.2026\n" + Line("90") + "\n");
    std::size_t longest = 0;
    observer = ([&](std::string_view line) { longest = std::max(longest, line.size()); });
    state.balance.current = 100.0;

    const LogReading reading = Read();

    EXPECT_EQ(reading.outcome, LogReadOutcome::Completed);
    EXPECT_EQ(reading.debits, 10.0);
    EXPECT_LE(longest, kLongLogLine);
    EXPECT_EQ(ReadFile(log), "");
}

// Shortening keeps what the columns give, whatever the pieces the line came in.
TEST(ShortenLogLine, KeepsTheBalanceAndTheDate) {
    const std::string lines[] = {
        std::string(5000, 'a') + " b 12.5 " + std::string(5000, 'd') + " more",
        "a " + std::string(5000, 'b') + " " + std::string(300, '7') + " date",
        "a b 1 " + std::string(300, 'd'),
        "a b 1 d " + std::string(6000, ' '),
        std::string(6000, ' '),
        "a b",
    };
    for (const std::string& line : lines) {
        std::string shortened = line;
        ShortenLogLine(shortened);
        EXPECT_LT(shortened.size(), kLongLogLine);
        EXPECT_EQ(ColumnView(shortened, ' ', 2), ColumnView(line, ' ', 2).substr(0, 256));
        EXPECT_EQ(ColumnView(shortened, ' ', 3), ColumnView(line, ' ', 3).substr(0, kMaxDateText));
        // Shortening the start, then the whole, gives the same.
        for (std::size_t cut : {std::size_t{1}, std::size_t{4999}, line.size() / 2}) {
            if (cut > line.size()) continue;
            std::string start = line.substr(0, cut);
            ShortenLogLine(start);
            start += line.substr(cut);
            ShortenLogLine(start);
            EXPECT_EQ(start, shortened) << cut;
        }
    }
}

// What a writer appends after the reading reached the end is kept, moved to the front.
TEST_F(LogReader, KeepsWhatWasAppendedAfterTheReading) {
    for (std::size_t tailSize : {std::size_t{1}, std::size_t{200'000}}) {
        SCOPED_TRACE(tailSize);
        state = {};
        observer = {};
        const std::string lastLine = Line("90");
        // The last line, without a line end, comes out at the end of the reading after the
        // one that left it.
        WriteFile(log, Line("100") + "\n" + lastLine);
        ASSERT_EQ(Read().outcome, LogReadOutcome::Completed);
        // The bytes before it wait with it: a cut that left it unended at the front would
        // make any 0x1A behind it its end.
        ASSERT_EQ(ReadFile(log), Line("100") + "\n" + lastLine);
        std::string tail;
        while (tail.size() < tailSize) tail += Line(std::to_string(tail.size())) + "\n";
        observer = ([&](std::string_view line) {
            if (line == lastLine) testing::AppendFile(log, tail);
        });

        const LogReading reading = Read();

        EXPECT_EQ(reading.outcome, LogReadOutcome::Completed);
        EXPECT_TRUE(reading.emptied);
        EXPECT_EQ(state.balance.current, 90.0);
        EXPECT_EQ(ReadFile(log), tail);
    }
}

// The balance state and the file stay as they were when the log cannot be read.
class UnreadableLog : public LogReader {
  protected:
    void SetUp() override {
        LogReader::SetUp();
        state.balance.current = 10.0;
        state.balance.previous = 11.0;
        state.balance.change = 1.0;
        state.balance.paymentDateText = "01.01.2027";
    }
    void ExpectStateUntouched() {
        EXPECT_EQ(state.balance.current, 10.0);
        EXPECT_EQ(state.balance.previous, 11.0);
        EXPECT_EQ(state.balance.change, 1.0);
        EXPECT_EQ(state.balance.paymentDateText, "01.01.2027");
    }
};

TEST_F(UnreadableLog, MissingDirectoryOrFifo) {
    const int descriptors = testing::OpenDescriptors();
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir.Path("missing"), dir.Path(""), fifo, std::string()}) {
        EXPECT_EQ(
            ReadBalanceLog({path}, state.balance, 0, state.separators, platform.locale).outcome,
            LogReadOutcome::Unavailable)
            << path;
    }
    ExpectStateUntouched();
    EXPECT_EQ(testing::OpenDescriptors(), descriptors);
}

TEST_F(UnreadableLog, LockedByTheDialer) {
    const std::string content = Line("100") + "\n";
    WriteFile(log, content);
    const int dialer = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(dialer, 0);
    ASSERT_EQ(::flock(dialer, LOCK_EX), 0);
    const int descriptors = testing::OpenDescriptors();

    EXPECT_EQ(Read().outcome, LogReadOutcome::Busy);
    EXPECT_EQ(testing::OpenDescriptors(), descriptors);
    ExpectStateUntouched();
    EXPECT_EQ(ReadFile(log), content);

    ::close(dialer);  // the lock goes with it
    EXPECT_EQ(Read().outcome, LogReadOutcome::Completed);
    EXPECT_EQ(state.balance.current, 100.0);
}

// Runs the body with an effective user that may read but not write a root-owned 0444 file
// (as root, any file may be written).
class ReadOnlyLog : public LogReader {
  protected:
    void SetUp() override {
        LogReader::SetUp();
        ::chmod(dir.Root().c_str(), 0755);
    }
};

TEST_F(ReadOnlyLog, IsReadAndKeepsItsLines) {
    const std::string content = Line("100") + "\n" + Line("80") + "\n";
    WriteFile(log, content);
    ASSERT_EQ(::chmod(log.c_str(), 0444), 0);
    const uid_t user = ::geteuid();
    if (user == 0 && ::seteuid(65534) != 0) GTEST_SKIP() << "cannot drop to an unprivileged user";

    const LogReading reading = Read();

    if (user == 0) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_EQ(reading.outcome, LogReadOutcome::Completed);
    EXPECT_FALSE(reading.emptied);
    EXPECT_EQ(state.balance.change, -80.0);  // the change stands
    EXPECT_EQ(reading.debits, 20.0);
    EXPECT_EQ(ReadFile(log), content);
}

// A log that cannot be emptied is read on from where the last reading stopped: across
// readings, with lines appended between them, every debit is counted once. A shorter or
// another file is read from its start.
TEST_F(ReadOnlyLog, EveryDebitIsCountedOnceAcrossReadings) {
    WriteFile(log, Line("100") + "\n" + Line("90") + "\n");
    ASSERT_EQ(::chmod(log.c_str(), 0444), 0);
    const uid_t user = ::geteuid();
    // As root, the appends are made as root and the readings as another user.
    auto asReader = [&](auto&& step) {
        if (user == 0 && ::seteuid(65534) != 0) return false;
        step();
        return user != 0 || ::seteuid(0) == 0;
    };
    if (user != 0) GTEST_SKIP() << "needs root to append to a log its reader cannot write";
    state.balance.current = 100.0;
    double counted = 0.0;
    std::vector<std::string> seen;
    observer = ([&](std::string_view line) { seen.emplace_back(line); });
    auto read = [&] {
        ASSERT_TRUE(asReader([&] {
            const LogReading reading = Read();
            EXPECT_EQ(reading.outcome, LogReadOutcome::Completed);
            EXPECT_FALSE(reading.emptied);
            counted += reading.debits;
        }));
    };

    read();
    EXPECT_EQ(counted, 10.0);
    testing::AppendFile(log, Line("80") + "\n10:02 s1 disconnected\n");
    read();
    EXPECT_EQ(counted, 20.0);
    read();  // nothing new
    EXPECT_EQ(counted, 20.0);
    testing::AppendFile(log, Line("75") + "\n");
    read();
    EXPECT_EQ(counted, 25.0);
    EXPECT_EQ(state.balance.current, 75.0);
    EXPECT_EQ(seen, (std::vector<std::string>{Line("100"), Line("90"), Line("80"),
                                              "10:02 s1 disconnected", "", Line("75")}));

    // Shorter now (the dialer started it again): read from its start.
    WriteFile(log, Line("70") + "\n");
    read();
    EXPECT_EQ(counted, 30.0);
    // Another file in its place, longer than how far the last one was read.
    const std::string other = dir.Path("other.log");
    WriteFile(other, Line("60") + "\n" + Line("50") + "\n" + Line("40") + "\n");
    ASSERT_EQ(::chmod(other.c_str(), 0444), 0);
    ASSERT_EQ(::rename(other.c_str(), log.c_str()), 0);
    read();
    EXPECT_EQ(counted, 60.0);
    EXPECT_EQ(state.balance.current, 40.0);
}

// A path longer than the system takes in one call is still opened whole.
TEST_F(LogReader, OpensAPathLongerThanPathMax) {
    testing::LongPathTree tree(dir.Root().string());
    tree.Write("kam.log", Line("42") + "\n");

    const LogReading reading =
        ReadBalanceLog({tree.Path("kam.log")}, state.balance, 0, state.separators, platform.locale);

    EXPECT_EQ(reading.outcome, LogReadOutcome::Completed);
    EXPECT_EQ(state.balance.current, 42.0);
    EXPECT_TRUE(reading.emptied);
    EXPECT_EQ(tree.Stat("kam.log").st_size, 0);
}

TEST_F(LogReader, TheChangeIsTheHeldBalanceLessTheLastLines) {
    state.balance.current = 100.0;
    WriteFile(log, Line("100") + "\n" + Line("75") + "\n");
    ASSERT_EQ(Read().outcome, LogReadOutcome::Completed);
    EXPECT_EQ(state.balance.previous, 100.0);
    EXPECT_EQ(state.balance.current, 75.0);
    EXPECT_EQ(state.balance.change, 25.0);
    EXPECT_EQ(ReadFile(log), "");
}

}  // namespace
}  // namespace ledgerix
