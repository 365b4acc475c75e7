#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log_reading.h"
#include "core/main_form_ops.h"
#include "core/shared_state.h"
#include "long_path_tree.h"
#include "platform/fakes/fake_platform.h"
#include "test_support.h"

namespace ledgerix {
namespace {

using testing::Line;
using testing::ReadFile;
using testing::WriteFile;

class LogReader : public ::testing::Test {
  protected:
    void SetUp() override { testing::ResetBalanceState(); }
    void TearDown() override { testing::ResetBalanceState(); }

    LogReading Read() { return ReadBalanceLog(log); }

    fakes::FakePlatform platform;
    testing::TempDir dir;
    std::string log = dir.Path("kam.log");
};

struct ReadCase {
    const char* name;
    double startBalance;
    std::string content;
    double current;
    double previous;
    std::string date;
    bool emptied;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class LogReaderCases : public LogReader, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(LogReaderCases, MovesTheBalanceStateLineByLine) {
    const ReadCase& c = GetParam();
    CurrentBalance = c.startBalance;
    WriteFile(log, c.content);

    const LogReading reading = Read();

    EXPECT_EQ(reading.outcome, LogReadOutcome::Completed);
    EXPECT_EQ(CurrentBalance, c.current);
    EXPECT_EQ(PreviousBalance, c.previous);
    EXPECT_EQ(BalanceChange, c.previous - c.current);
    EXPECT_EQ(PaymentDateText, c.date);
    EXPECT_EQ(reading.emptied, c.emptied);
    EXPECT_EQ(ReadFile(log), c.emptied ? "" : c.content);
}

const std::string kNoDate = kNoData;

INSTANTIATE_TEST_SUITE_P(
    Cases, LogReaderCases,
    ::testing::Values(
        // One empty line: nothing converts, nothing changes, the file stays.
        ReadCase{"Empty", 7.0, "", 7.0, 7.0, kNoDate, false},
        // The first reading after start: a top-up of the whole balance, and the log emptied.
        ReadCase{"FirstReading", 0.0, Line("100", "01.02.2027") + "\n", 100.0, 0.0, "01.02.2027",
                 true},
        ReadCase{"TwoLines", 0.0, Line("100") + "\n" + Line("90") + "\n", 90.0, 100.0, "25.12.2026",
                 true},
        // A last line that does not convert: the change is 0, the file keeps its lines.
        ReadCase{"BadLastLine", 0.0, Line("100") + "\n" + Line("90") + "\n" + Line("n/a") + "\n",
                 90.0, 90.0, "25.12.2026", false},
        ReadCase{"OverflowLastLine", 0.0, Line("100") + "\n" + Line("1e999") + "\n", 100.0, 100.0,
                 "25.12.2026", false},
        // The same balance again: no change, but the date is the last line's.
        ReadCase{"RepeatedBalance", 0.0,
                 Line("100", "01.01.2027") + "\n" + Line("100", "02.01.2027"), 100.0, 100.0,
                 "02.01.2027", false},
        ReadCase{"NoDateColumn", 5.0, "12:00:01 s42 100\n", 100.0, 5.0, "", true},
        ReadCase{"EmptyDateColumn", 5.0, "12:00:01 s42 100 \n", 100.0, 5.0, "", true},
        ReadCase{"ShortLine", 5.0, "12:00:01 100\n", 5.0, 5.0, kNoDate, false},
        // Line ends of every kind, mixed, and a last line without one.
        ReadCase{"LineEnds", 0.0,
                 Line("1") + "\r\n" + Line("2") + "\r" + Line("3") + "\n" + Line("4") + "\r\n" +
                     Line("6", "x"),
                 6.0, 4.0, "x", true},
        ReadCase{"CrOnly", 0.0, Line("100") + "\r" + Line("90") + "\r", 90.0, 100.0, "25.12.2026",
                 true},
        // 0x1A ends the text; what follows it goes with the reading.
        ReadCase{"EndOfText", 0.0, Line("100") + "\n\x1A" + Line("50") + "\n", 100.0, 0.0,
                 "25.12.2026", true},
        ReadCase{"EndOfTextFirst", 3.0, "\x1A" + Line("50") + "\n", 3.0, 3.0, kNoDate, false},
        // Bytes are taken as they are: an 8-bit date text passes unchanged.
        ReadCase{"EightBitDate", 0.0, Line("9,5", "\xc4\xe0\xf2\xe0") + "\n", 9.5, 0.0,
                 "\xc4\xe0\xf2\xe0", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogReader, ReadsTheLocaleDecimalSeparatorAtEveryCall) {
    WriteFile(log, Line("12.50") + "\n");
    platform.locale.decimal = ',';
    StartupFormat = {',', ' '};
    ASSERT_EQ(Read().outcome, LogReadOutcome::Completed);
    EXPECT_EQ(CurrentBalance, 12.5);

    // The user switched to "." since the start: "12,50" becomes "12.50", which the startup
    // separators refuse, so the line is passed over.
    WriteFile(log, Line("12,50") + "\n" + Line("11") + "\n" + Line("12,50") + "\n");
    platform.locale.decimal = '.';
    ASSERT_EQ(Read().outcome, LogReadOutcome::Completed);
    EXPECT_EQ(CurrentBalance, 11.0);
    EXPECT_EQ(BalanceChange, 0.0);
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
    ScopedLogLineObserver observer([&](std::string_view line) { seen.emplace_back(line); });

    ASSERT_EQ(Read().outcome, LogReadOutcome::Completed);

    EXPECT_EQ(seen, written);
    EXPECT_EQ(CurrentBalance, 100000 - 19999);
    EXPECT_EQ(BalanceChange, 1.0);
    EXPECT_EQ(ReadFile(log), "");
}

// Logs larger than the reading's buffer, with the lines that decide the result far apart.
TEST_F(LogReader, LargeLogsKeepTheLineByLineResult) {
    const std::string garbage = std::string(80'000, 'x') + "\n";  // a line of no balance
    std::string good;  // balances 5000 down to 1, dated "0" to "4999"
    for (int i = 0; i < 5000; ++i) good += Line(std::to_string(5000 - i), std::to_string(i)) + "\n";
    const std::string longDate(200'000, 'd');
    const std::string longLine = "t s 77 " + longDate;  // spans buffers
    const struct {
        std::string content;
        double current;
        double previous;
        std::string date;
    } cases[] = {
        {good + garbage, 1.0, 1.0, "4999"},
        {good + garbage + Line("12") + "\n", 12.0, 1.0, "25.12.2026"},
        {good + "\r\n" + garbage + "\r" + Line("13", "last"), 13.0, 1.0, "last"},
        {garbage + garbage, 9.0, 9.0, kNoData},
        {good + longLine, 77.0, 1.0, longDate},
        {longLine + "\n" + garbage, 77.0, 77.0, longDate},
        {good + garbage + "\x1A" + Line("1"), 1.0, 1.0, "4999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        testing::ResetBalanceState();
        CurrentBalance = 9.0;
        WriteFile(log, c.content);

        ASSERT_EQ(Read().outcome, LogReadOutcome::Completed);

        EXPECT_EQ(CurrentBalance, c.current);
        EXPECT_EQ(PreviousBalance, c.previous);
        EXPECT_TRUE(PaymentDateText == c.date);
    }
}

// What a writer appends after the reading reached the end is kept, moved to the front.
TEST_F(LogReader, KeepsWhatWasAppendedAfterTheReading) {
    for (std::size_t tailSize : {std::size_t{1}, std::size_t{200'000}}) {
        SCOPED_TRACE(tailSize);
        testing::ResetBalanceState();
        const std::string lastLine = Line("90");
        WriteFile(log, Line("100") + "\n" + lastLine);  // the last line comes out at the end
        std::string tail;
        while (tail.size() < tailSize) tail += Line(std::to_string(tail.size())) + "\n";
        ScopedLogLineObserver observer([&](std::string_view line) {
            if (line == lastLine) testing::AppendFile(log, tail);
        });

        const LogReading reading = Read();

        EXPECT_EQ(reading.outcome, LogReadOutcome::Completed);
        EXPECT_TRUE(reading.emptied);
        EXPECT_EQ(CurrentBalance, 90.0);
        EXPECT_EQ(ReadFile(log), tail);
    }
}

// The balance state and the file stay as they were when the log cannot be read.
class UnreadableLog : public LogReader {
  protected:
    void SetUp() override {
        LogReader::SetUp();
        CurrentBalance = 10.0;
        PreviousBalance = 11.0;
        BalanceChange = 1.0;
        PaymentDateText = "01.01.2027";
    }
    void ExpectStateUntouched() {
        EXPECT_EQ(CurrentBalance, 10.0);
        EXPECT_EQ(PreviousBalance, 11.0);
        EXPECT_EQ(BalanceChange, 1.0);
        EXPECT_EQ(PaymentDateText, "01.01.2027");
    }
};

TEST_F(UnreadableLog, MissingDirectoryOrFifo) {
    const int descriptors = testing::OpenDescriptors();
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir.Path("missing"), dir.Path(""), fifo, std::string()}) {
        EXPECT_EQ(ReadBalanceLog(path).outcome, LogReadOutcome::Unavailable) << path;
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
    EXPECT_EQ(CurrentBalance, 100.0);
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
    EXPECT_EQ(BalanceChange, 20.0);  // the change stands
    EXPECT_EQ(ReadFile(log), content);
}

// A path longer than the system takes in one call is still opened whole.
TEST_F(LogReader, OpensAPathLongerThanPathMax) {
    testing::LongPathTree tree(dir.Root().string());
    tree.Write("kam.log", Line("42") + "\n");

    const LogReading reading = ReadBalanceLog(tree.Path("kam.log"));

    EXPECT_EQ(reading.outcome, LogReadOutcome::Completed);
    EXPECT_EQ(CurrentBalance, 42.0);
    EXPECT_TRUE(reading.emptied);
    EXPECT_EQ(tree.Stat("kam.log").st_size, 0);
}

TEST_F(LogReader, TheClassOperationIsTheSameReading) {
    WriteFile(log, Line("100") + "\n" + Line("75") + "\n");
    TMainFormOps::read_current_previous_balance(log);
    EXPECT_EQ(BalanceChange, 25.0);
    EXPECT_EQ(ReadFile(log), "");
}

}  // namespace
}  // namespace ledgerix
