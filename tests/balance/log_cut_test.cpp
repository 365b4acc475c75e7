// The cut that moves what follows the bytes read to the log's front, broken off after each of
// its steps (a crash), with or without the dialer appending before the next start: the start
// finishes it, and every line after the bytes read is taken once, none of those read again.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/service_state.h"
#include "platform/fakes/fake_platform.h"
#include "platform/file_handle.h"
#include "store/log_cut_record.h"
#include "store/log_file.h"
#include "store/log_reader.h"
#include "test_support.h"

namespace ledgerix {
namespace {

using testing::Line;
using testing::ReadFile;

std::string Lines(int from, int count, int step = 1) {
    std::string text;
    for (int i = 0; i < count; ++i) text += Line(std::to_string(from - i * step) + ".00") + "\n";
    return text;
}

// The lines of a text as a reading hands them out, empty ones left out.
std::vector<std::string> NonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n' || c == '\x1A') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// What the log held when the reading that took `read` was stored: `read`, then `after`.
struct LogCase {
    const char* name;
    std::string read;
    std::string after;
};

void PrintTo(const LogCase& c, std::ostream* out) {
    *out << c.name;
}

// How far the cut got before the crash.
enum class Stop {
    BeforeRecord,
    RecordWritten,
    HalfMoved,
    Moved,
    HalfEnded,
    Ended,
    Synced,
    RecordDropped,
    CutShort,
};

const char* StopName(Stop stop) {
    switch (stop) {
        case Stop::BeforeRecord:
            return "BeforeRecord";
        case Stop::RecordWritten:
            return "RecordWritten";
        case Stop::HalfMoved:
            return "HalfMoved";
        case Stop::Moved:
            return "Moved";
        case Stop::HalfEnded:
            return "HalfEnded";
        case Stop::Ended:
            return "Ended";
        case Stop::Synced:
            return "Synced";
        case Stop::RecordDropped:
            return "RecordDropped";
        case Stop::CutShort:
            return "CutShort";
    }
    return "";
}

class LogCutCrash
    : public ::testing::TestWithParam<std::tuple<LogCase, Stop, bool /* appended after */>> {
  protected:
    // Runs the cut's steps on the log up to `stop`, as RemoveFront does them.
    void CutUntil(Stop stop, std::int64_t count) {
        LogFile file;
        ASSERT_TRUE(file.Open(log, LogFile::Access::Write));
        LogFile::Identity identity;
        ASSERT_TRUE(file.Identify(identity));
        const LogCutRecord cut{identity.device, identity.inode, count, identity.size};
        if (stop == Stop::BeforeRecord) return;
        FileHandle recordFile;
        ASSERT_EQ(WriteLogCutRecord(record, cut, file.Handle(), recordFile), RecordWrite::Written);
        FileHandle& handle = file.Handle();
        const std::string kept = ReadFile(log).substr(static_cast<std::size_t>(count));
        if (stop == Stop::RecordWritten) return;
        if (stop == Stop::HalfMoved) {
            ASSERT_TRUE(handle.WriteAt(0, kept.data(), kept.size() / 2));
            return;
        }
        ASSERT_TRUE(WriteKeptToFront(handle, recordFile, cut));
        if (stop == Stop::Moved) return;
        if (stop == Stop::HalfEnded) {
            const std::string ends(static_cast<std::size_t>(count / 2), '\x1A');
            ASSERT_TRUE(handle.WriteAt(cut.Kept(), ends.data(), ends.size()));
            return;
        }
        ASSERT_TRUE(EndTextBehindKept(handle, cut));
        if (stop == Stop::Ended) return;
        ASSERT_TRUE(handle.SyncData());
        if (stop == Stop::Synced) return;
        ASSERT_TRUE(DropLogCutRecord(record));
        if (stop == Stop::RecordDropped) return;
        CutShortWhenUnchanged(handle, cut);
    }

    fakes::FakePlatform platform;
    testing::TempDir dir;
    std::string log = dir.Path("kam.log");
    std::string record = dir.Path("registry.db-logcut");
};

TEST_P(LogCutCrash, TheNextStartTakesEveryLineAfterTheBytesReadOnce) {
    const auto& [c, stop, appended] = GetParam();
    testing::WriteFile(log, c.read + c.after);
    const auto count = static_cast<std::int64_t>(c.read.size());
    // What the hive holds after the reading was stored: its mark, and the balance after it.
    BalanceState balance;
    {
        LogFile file;
        ASSERT_TRUE(file.Open(log, LogFile::Access::Read));
        balance.readTo = LogReadMark{count, file.PartHash(count).value()};
    }
    balance.current = 1.0;

    CutUntil(stop, count);
    const std::string dialer = appended ? Line("0.50") + "\n" : "";
    testing::AppendFile(log, dialer);

    // A start: readings a poll apart until the log is empty.
    std::vector<std::string> taken;
    double debits = 0.0;
    for (int poll = 0; poll < 10 && !ReadFile(log).empty(); ++poll) {
        const LogReading reading =
            ReadBalanceLog({log, record}, balance, platform.clock.MonotonicMs(), Separators{},
                           platform.locale, {}, [&](std::string_view line) {
                               if (!line.empty()) taken.emplace_back(line);
                           });
        ASSERT_EQ(reading.outcome, LogReadOutcome::Completed);
        debits += reading.debits;
        platform.clock.AdvanceMs(kTailSettleMs);
    }

    std::vector<std::string> expected = NonEmptyLines(c.after + dialer);
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(ReadFile(log), "");
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_FALSE(std::filesystem::exists(record + ".new"));
    EXPECT_EQ(balance.current, appended ? 0.5 : 70.0);
}

const std::string kTwoTexts = Lines(100, 2, 10) + "\x1A";

INSTANTIATE_TEST_SUITE_P(
    Cases, LogCutCrash,
    ::testing::Combine(::testing::Values(
                           // Two texts, each ended by 0x1A: the first read, the second moved.
                           LogCase{"TwoTexts", kTwoTexts, Lines(80, 2, 10) + "\x1A"},
                           // What is moved is longer than what was read: it overlaps itself.
                           LogCase{"LongerThanTheBytesRead", Line("100") + "\n\x1A",
                                   Lines(2000, 1930, 1) + Lines(80, 2, 10)},
                           // A log of 2 MB read, a few lines after it.
                           LogCase{"ALargeLog", Lines(50000, 30000, 1) + "\x1A", Lines(80, 2, 10)}),
                       ::testing::Values(Stop::BeforeRecord, Stop::RecordWritten, Stop::HalfMoved,
                                         Stop::Moved, Stop::HalfEnded, Stop::Ended, Stop::Synced,
                                         Stop::RecordDropped, Stop::CutShort),
                       ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + StopName(std::get<1>(info.param)) +
               (std::get<2>(info.param) ? "_ThenAppended" : "");
    });

// A record that names another file (the log replaced since) or a file shorter than where the
// move began (cut by someone else) is dropped; the log is read from its start.
TEST(LogCutRecordDropped, ForAnotherFileOrAShorterOne) {
    fakes::FakePlatform platform;
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "another file" : "a shorter file");
        testing::TempDir dir;
        const std::string log = dir.Path("kam.log");
        const std::string record = dir.Path("registry.db-logcut");
        const std::string read = Lines(100, 2, 10);
        testing::WriteFile(log, read + Lines(80, 1));
        BalanceState balance;
        {
            LogFile file;
            ASSERT_TRUE(file.Open(log, LogFile::Access::Write));
            LogFile::Identity identity;
            ASSERT_TRUE(file.Identify(identity));
            balance.readTo =
                LogReadMark{static_cast<std::int64_t>(read.size()),
                            file.PartHash(static_cast<std::int64_t>(read.size())).value()};
            FileHandle recordFile;
            ASSERT_EQ(WriteLogCutRecord(record,
                                        {identity.device, identity.inode,
                                         static_cast<std::int64_t>(read.size()), identity.size},
                                        file.Handle(), recordFile),
                      RecordWrite::Written);
        }
        const std::string now = Line("60") + "\n";
        if (replaced) {
            testing::WriteFile(dir.Path("new.log"), now + read);
            std::filesystem::rename(dir.Path("new.log"), log);
        } else {
            testing::WriteFile(log, now);  // the same file, cut and written anew
        }

        std::vector<std::string> taken;
        const LogReading reading =
            ReadBalanceLog({log, record}, balance, 0, Separators{}, platform.locale, {},
                           [&](std::string_view line) { taken.emplace_back(line); });

        ASSERT_EQ(reading.outcome, LogReadOutcome::Completed);
        EXPECT_EQ(taken, NonEmptyLines(replaced ? now + read : now));
        EXPECT_EQ(ReadFile(log), "");
        EXPECT_FALSE(std::filesystem::exists(record));
    }
}

}  // namespace
}  // namespace ledgerix
