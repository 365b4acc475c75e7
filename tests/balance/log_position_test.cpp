// Where a reading of the log starts and where it stops: a log that cannot be emptied is read
// on only while it still begins with the bytes read from it before, and a last line that no
// line end ends yet is taken only when a later reading finds it unchanged.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/service_state.h"
#include "platform/fakes/fake_platform.h"
#include "store/log_reader.h"
#include "test_support.h"

namespace ledgerix {
namespace {

using testing::Line;

// The log as its owner writes it, and the reading. A read-only log is a 0444 file; when the
// tests run as root, whom modes do not stop, the reading is made under another user.
class LogUnderTest {
  public:
    LogUnderTest(std::string path, bool readOnly) : path_(std::move(path)), readOnly_(readOnly) {}

    void Write(const std::string& bytes) {
        Writable();
        testing::WriteFile(path_, bytes);
        Protect(path_);
    }
    void Append(const std::string& bytes) {
        Writable();
        testing::AppendFile(path_, bytes);
        Protect(path_);
    }
    // Another file with `bytes` renamed over the log.
    void RenameOver(const std::string& bytes) {
        const std::string other = path_ + ".new";
        testing::WriteFile(other, bytes);
        Protect(other);
        ASSERT_EQ(::rename(other.c_str(), path_.c_str()), 0);
    }
    // The log deleted and a new one made in its place (the system may give it the same inode).
    void MakeAnew(const std::string& bytes) {
        ASSERT_EQ(::unlink(path_.c_str()), 0);
        testing::WriteFile(path_, bytes);
        Protect(path_);
    }

    // One reading; false when the reader's user could not be taken on.
    bool Read(LogReading& reading, BalanceState& balance, std::int64_t nowMs,
              const LocaleInfo& locale, const LogLineObserver& observer) {
        const bool asOther = readOnly_ && ::geteuid() == 0;
        if (asOther && ::seteuid(65534) != 0) return false;
        reading = ReadBalanceLog({path_, path_ + "-cut"}, balance, nowMs, Separators{}, locale, {},
                                 observer);
        return !asOther || ::seteuid(0) == 0;
    }

  private:
    void Writable() { ::chmod(path_.c_str(), 0644); }
    void Protect(const std::string& path) { ::chmod(path.c_str(), readOnly_ ? 0444 : 0644); }

    std::string path_;
    bool readOnly_;
};

class LogPosition : public ::testing::Test {
  protected:
    void SetUp() override {
        ::chmod(dir.Root().c_str(), 0755);  // the reader's user reaches the log
        state.balance.current = 100.0;
    }

    // One reading, a poll after the last one: the lines it took (an emptied log's one empty
    // line left out), and its debits added to `debits`.
    std::vector<std::string> Read(LogUnderTest& file) {
        std::vector<std::string> taken;
        const LogLineObserver observer = [&](std::string_view line) {
            if (!line.empty()) taken.emplace_back(line);
        };
        LogReading reading;
        EXPECT_TRUE(file.Read(reading, state.balance, platform.clock.MonotonicMs(), platform.locale,
                              observer))
            << "cannot read as another user";
        platform.clock.AdvanceMs(kTailSettleMs);
        EXPECT_EQ(reading.outcome, LogReadOutcome::Completed);
        debits += reading.debits;
        return taken;
    }

    fakes::FakePlatform platform;
    ServiceState state;
    testing::TempDir dir;
    std::string log = dir.Path("kam.log");
    double debits = 0.0;
};

std::vector<std::string> Lines(std::initializer_list<const char*> balances) {
    std::vector<std::string> lines;
    for (const char* balance : balances) lines.push_back(Line(balance));
    return lines;
}

std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// More than the 8 KiB at either end of what was read that a read-only log is known by.
std::vector<std::string> LongLog(int from, int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back(Line(std::to_string(from - i) + ".00"));
    return lines;
}

// What happens to a read-only log between two readings, and what the second reading takes.
struct ChangeCase {
    const char* name;
    std::vector<std::string> first;  // the log's lines at the first reading
    void (*change)(LogUnderTest& file, const std::vector<std::string>& first);
    std::vector<std::string> taken;  // by the second reading
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

// The sum of every fall, from `held` through the balances of `lines`.
double Falls(double held, const std::vector<std::string>& lines) {
    double falls = 0.0;
    for (const std::string& line : lines) {
        const double balance = std::stod(line.substr(13, line.find(' ', 13) - 13));
        if (balance < held) falls += held - balance;
        held = balance;
    }
    return falls;
}

class ReadOnlyLogChanged : public LogPosition, public ::testing::WithParamInterface<ChangeCase> {};

// A log that cannot be emptied is read on from where the last reading stopped only while it
// still begins with what that reading read, whatever its inode; otherwise from its start.
TEST_P(ReadOnlyLogChanged, IsReadOnOnlyWhenItBeginsWithWhatWasRead) {
    const ChangeCase& c = GetParam();
    LogUnderTest file(log, true);
    file.Write(Text(c.first));
    EXPECT_EQ(Read(file), c.first);
    const double held = state.balance.current;
    debits = 0.0;

    c.change(file, c.first);
    EXPECT_EQ(Read(file), c.taken);

    EXPECT_EQ(debits, Falls(held, c.taken));
    EXPECT_EQ(Read(file), std::vector<std::string>{});  // and nothing twice
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOnlyLogChanged,
    ::testing::Values(
        ChangeCase{"Appended", Lines({"100", "90"}),
                   [](LogUnderTest& file, const auto&) { file.Append(Text(Lines({"80"}))); },
                   Lines({"80"})},
        // A new file, the old lines and new ones, renamed over the log: only the new count.
        ChangeCase{"RenamedOverWithTheOldLinesAndNew", Lines({"100", "90"}),
                   [](LogUnderTest& file, const auto& first) {
                       file.RenameOver(Text(first) + Text(Lines({"80", "70"})));
                   },
                   Lines({"80", "70"})},
        ChangeCase{"RenamedOverWithOtherLines", Lines({"100", "90"}),
                   [](LogUnderTest& file, const auto&) {
                       file.RenameOver(Text(Lines({"60", "50", "40"})));
                   },
                   Lines({"60", "50", "40"})},
        // Deleted and made anew, longer: every new line counts, those before the old end too.
        ChangeCase{"MadeAnew", Lines({"100", "90"}),
                   [](LogUnderTest& file, const auto&) {
                       file.MakeAnew(Text(Lines({"85", "75", "65"})));
                   },
                   Lines({"85", "75", "65"})},
        // The same file (inode) cut and written longer between two readings, beginning with the
        // same line: the new second line, where the old one ended, is no continuation.
        ChangeCase{"CutAndRewrittenLonger", Lines({"100", "90"}),
                   [](LogUnderTest& file, const auto&) {
                       file.Write(Text(Lines({"100", "95", "60"})));
                   },
                   Lines({"100", "95", "60"})},
        // Logs longer than what they are known by, at their start and where the reading ended.
        ChangeCase{"LongLogRenamedOver", LongLog(9000, 400),
                   [](LogUnderTest& file, const auto& first) {
                       file.RenameOver(Text(first) + Text(Lines({"5"})));
                   },
                   Lines({"5"})},
        ChangeCase{"LongLogRewrittenAfterItsStart", LongLog(9000, 400),
                   [](LogUnderTest& file, const auto& first) {
                       std::vector<std::string> lines(first.begin(), first.begin() + 200);
                       for (const std::string& line : LongLog(7000, 250)) lines.push_back(line);
                       file.Write(Text(lines));
                   },
                   [] {
                       std::vector<std::string> lines = LongLog(9000, 200);
                       for (const std::string& line : LongLog(7000, 250)) lines.push_back(line);
                       return lines;
                   }()}),
    [](const auto& info) { return std::string(info.param.name); });

// A last line without a line end may be half written by a dialer that does not lock.
struct TailStep {
    bool replace;  // the log written anew, else appended to
    std::string bytes;
    std::vector<std::string> taken;  // by the reading that follows
};

struct TailCase {
    const char* name;
    std::vector<TailStep> steps;
};

void PrintTo(const TailCase& c, std::ostream* out) {
    *out << c.name;
}

std::string Shortened(std::string line) {
    ShortenLogLine(line);
    return line;
}

const std::string kLongTail = "12:00:01 s42 77 " + std::string(6000, 'd');
// Lines that end about 5000 bytes before the 128 KiB a reading reads at once, so that a long
// line after them comes in two reads, and alone in one.
const std::vector<std::string> kBeforeABufferEnd(4502, Line("100"));

class UnendedLastLine : public LogPosition,
                        public ::testing::WithParamInterface<std::tuple<TailCase, bool>> {};

// Taken only by a reading a poll after the one that found it so (and still finds it so); a line
// end or a 0x1A makes it a line at once.
TEST_P(UnendedLastLine, IsTakenOnlyWhenAReadingFoundItUnchanged) {
    const auto& [c, readOnly] = GetParam();
    LogUnderTest file(log, readOnly);
    file.Write("");
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE(i);
        const TailStep& step = c.steps[i];
        if (step.replace) {
            file.Write(step.bytes);
        } else {
            file.Append(step.bytes);
        }
        EXPECT_EQ(Read(file), step.taken);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnendedLastLine,
    ::testing::Combine(
        ::testing::Values(
            // The dialer's write seen half done: "999" is never a balance.
            TailCase{"TornLine",
                     {{false, "12:00:01 s1 999", {}},
                      {false, "01.00 01.01.2099\n", {"12:00:01 s1 99901.00 01.01.2099"}},
                      {false, "", {}}}},
            TailCase{"Unchanged",
                     {{false, Line("100") + "\n" + Line("90"), Lines({"100"})},
                      {false, "", Lines({"90"})},
                      {false, "", {}}}},
            TailCase{"Growing",
                     {{false, "12:00:01 s42 9", {}},
                      {false, "5", {}},
                      {false, " 25.12.2026", {}},
                      {false, "", Lines({"95"})}}},
            TailCase{"ChangedInPlace",
                     {{false, Line("91"), {}}, {true, Line("92"), {}}, {false, "", Lines({"92"})}}},
            // Grown where a long line is not kept: its length tells.
            TailCase{"LongLineGrowing",
                     {{false, kLongTail, {}},
                      {false, "d", {}},
                      {false, "", {Shortened(kLongTail + "d")}}}},
            TailCase{"LongLineAcrossTwoReads",
                     {{false, Text(kBeforeABufferEnd) + kLongTail, kBeforeABufferEnd},
                      {false, "", {Shortened(kLongTail)}}}},
            TailCase{"StatusLine",
                     {{false, "10:02 s1 disconnected", {}},
                      {false, "", {"10:02 s1 disconnected"}},
                      {false, "\n" + Line("80") + "\n", {"10:02 s1 disconnected", Line("80")}}}},
            // CR alone ends a line; the LF of a CR LF that follows later is an empty line.
            TailCase{"EndedByCr",
                     {{false, Line("90") + "\r", Lines({"90"})},
                      {false, "\n" + Line("80") + "\r\n", Lines({"80"})}}},
            TailCase{"CrLfTorn",
                     {{false, Line("90") + "\r\n" + Line("85"), Lines({"90"})},
                      {false, "\r", Lines({"85"})},
                      {false, "\n", {}}}},
            TailCase{"EndedByEndOfText", {{false, Line("90") + "\x1A", Lines({"90"})}}}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "_ReadOnly" : "_Writable");
    });

// A last line without its end is taken only once it has stayed the same for 100 ms of the
// monotonic clock, however often it is looked at meanwhile; a change starts the wait again.
struct SettleStep {
    std::int64_t atMs;   // when the reading is made, from the first
    std::string append;  // just before it
    bool taken;          // whether it takes the last line
};

struct SettleCase {
    const char* name;
    std::vector<SettleStep> steps;
};

void PrintTo(const SettleCase& c, std::ostream* out) {
    *out << c.name;
}

class UnendedLineSettling : public LogPosition,
                            public ::testing::WithParamInterface<std::tuple<SettleCase, bool>> {};

TEST_P(UnendedLineSettling, IsTakenOnlyAfterStayingTheSameFor100Ms) {
    const auto& [c, readOnly] = GetParam();
    LogUnderTest file(log, readOnly);
    file.Write("");
    const std::int64_t begin = platform.clock.MonotonicMs();
    std::string written;
    for (const SettleStep& step : c.steps) {
        SCOPED_TRACE(step.atMs);
        if (!step.append.empty()) file.Append(step.append);
        written += step.append;
        std::vector<std::string> taken;
        LogReading reading;
        ASSERT_TRUE(file.Read(reading, state.balance, begin + step.atMs, platform.locale,
                              [&](std::string_view line) { taken.emplace_back(line); }));
        ASSERT_EQ(reading.outcome, LogReadOutcome::Completed);
        EXPECT_EQ(taken,
                  step.taken ? std::vector<std::string>{written} : std::vector<std::string>{});
    }
}

const std::string kHalf = "12:00:01 s42 9";

INSTANTIATE_TEST_SUITE_P(
    Cases, UnendedLineSettling,
    ::testing::Combine(
        ::testing::Values(
            SettleCase{"LookedAtAtOnceThenAt99Then100",
                       {{0, kHalf, false}, {0, "", false}, {99, "", false}, {100, "", true}}},
            SettleCase{"LookedAtOnlyLate", {{0, kHalf, false}, {5000, "", true}}},
            SettleCase{"ChangedAt50",
                       {{0, kHalf, false},
                        {50, "5", false},
                        {100, "", false},
                        {149, "", false},
                        {150, "", true}}},
            SettleCase{"GrowingEvery10Ms",
                       {{0, kHalf, false},
                        {10, "5", false},
                        {20, " ", false},
                        {30, "2", false},
                        {129, "", false},
                        {130, "", true}}}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "_ReadOnly" : "_Writable");
    });

}  // namespace
}  // namespace ledgerix
