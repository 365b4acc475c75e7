// ledgerix-history: the table of days with a clock set by the test, and the program run as a
// user runs it on a fixture hive (export, forget, errors).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "core/version.h"
#include "history_fixture.h"
#include "history_options.h"
#include "history_tool.h"
#include "hive_lock_holder.h"
#include "platform/fakes/fake_platform.h"
#include "raw_sqlite.h"
#include "store/settings_store.h"
#include "test_files.h"
#include "tool_process.h"

// Checks what the tool prints, which status it ends with and what it leaves in the hive. Each
// fixture test starts from a freshly seeded hive file, and the tool learns its path through
// LEDGERIX_REGISTRY, both when it is called in this process with a fake clock and when it is
// spawned as a child. Output is compared with text built from the fixture's CSV rows. Several
// tests then count rows with SQL of their own, so a wrong message and a wrong deletion show up
// separately. The hive must be seeded, and damaged where a case needs it, before the tool runs.
extern char** environ;

namespace ledgerix::testing {
namespace {

// The build defines the macro as the program's path. posix_spawn takes it as it is, without a
// search through PATH.
const std::string kExe = LEDGERIX_HISTORY_EXE;

// The header and the fixture's rows first..last (1-based, inclusive).
std::string Csv(std::size_t first, std::size_t last) {
    std::string out = kCsvHeader;
    // The second bound keeps a `last` beyond the fixture from reading past its rows. Csv(4, 6)
    // takes indexes 3 to 5, the three readings of 2 December.
    for (std::size_t i = first; i <= last && i <= kFixtureCsvRows.size(); ++i)
        out += kFixtureCsvRows[i - 1];
    return out;
}

// Runs the program with its standard output on the descriptor given (the child's copy).
int RunToDescriptor(const std::vector<std::string>& args, const std::string& hivePath, int fd,
                    std::string& err) {
    TempDir capture;
    // Standard error goes to a file, not a pipe: the parent waits for the child before reading,
    // and a child filling an unread pipe would block for ever.
    const std::string errPath = capture / "err";
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        // An inherited value is left out, so that the one added below is the only one. With two
        // entries of the same name the child could find the wrong hive.
        if (!std::string(*entry).starts_with("LEDGERIX_REGISTRY=")) environment.push_back(*entry);
    }
    environment.push_back("LEDGERIX_REGISTRY=" + hivePath);
    std::vector<char*> envp;
    // The pointers are taken only once `environment` is complete, because a later push_back could
    // move the strings and leave them dangling. The same holds for `words` and `argv` below. Both
    // pointer arrays must end with a null.
    for (auto& item : environment) envp.push_back(item.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{kExe};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy on descriptor 1 does not carry the close-on-exec flag, so it survives into the
    // program although the callers open their descriptors with O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, kExe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno. -2 stands for a program that
    // never started, and `err` is then left as it was.
    if (spawned != 0) return -2;
    int status = 0;
    // A signal may interrupt the wait before the child has ended, so the wait is repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    err = ReadFile(errPath);
    // Death by a signal gives -1, which no exit status (0 to 255) can equal, so a test that
    // expects 1 also proves that the program ended by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives each test its own seeded hive file and the means to run the program on it. `hive` is the
// path of the file, not an open hive: the tests open none for long, so the program finds it
// unlocked unless a test locks it on purpose.
class HistoryToolTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(SeedHistory(hive, FixtureReadings())); }

    ProcessResult Run(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {}) {
        std::map<std::string, std::string> all = env;
        // emplace leaves an existing key alone, so a test that passes its own LEDGERIX_REGISTRY in
        // `env` keeps it.
        all.emplace("LEDGERIX_REGISTRY", hive);
        return RunProgram(kExe, args, all);
    }

    // One line on stderr, the program's name first, and status 1; stdout as given.
    static void ExpectError(const ProcessResult& result, const std::string& says,
                            const std::string& out = "") {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, out);
        EXPECT_TRUE(result.err.starts_with("ledgerix-history: ")) << result.err;
        // The first line break must be the last character, which means exactly one finished line.
        // Empty text would pass as well, since npos equals 0 - 1 in size_t, but the check of the
        // prefix above rules it out.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        EXPECT_NE(result.err.find(says), std::string::npos) << result.err;
    }

    // Must stay declared before `hive`, whose initializer uses it.
    TempDir dir;
    std::string hive = dir / "registry.db";
};

// --- show, in the process with a clock the test sets ---------------------------------------

// Runs the tool in this process on `hivePath` with today's date given.
std::pair<int, std::string> RunShowOn(const std::string& hivePath, CalendarTime today,
                                      const std::vector<std::string>& args, std::string& err) {
    // RunHistoryTool takes no path, so the hive is given to it through this process's environment
    // for the length of the call.
    ScopedEnv registry("LEDGERIX_REGISTRY", hivePath);
    fakes::FakePlatform platform;
    platform.clock.Set(today);
    std::string out;
    std::ostringstream errors;
    const int status = historytool::RunHistoryTool(
        args,
        [&](std::string_view bytes) {
            out.append(bytes);
            return true;
        },
        errors, platform.services);
    err = errors.str();
    return {status, out};
}

TEST_F(HistoryToolTest, ShowTablesTheCalendarDaysUpToTodayWithTheBudget) {
    const std::string header = "date        spent  topped up  balance  over budget\n";
    // The rows stop before the last column, so that each case adds the yes or no its budget calls
    // for.
    const std::string first = "2026-12-01  29.50     500.00   470.50  ";
    const std::string second = "2026-12-02  20.25       0.00   450.25  ";
    const std::string fourth = "2026-12-04  10.25    1000.00  1440.00  ";
    struct Case {
        std::string name;
        CalendarTime today;
        std::vector<std::string> args;
        std::int32_t rubDay;
        std::string out;
    };
    // The days include today: 30 days up to 1 January 2027 start on 3 December 2026, which leaves
    // only the row of the 4th, and 7 days up to 10 January start on the 4th. With a budget of 20
    // the debits of 29.50 and 20.25 are over it and 10.25 is not.
    const std::vector<Case> cases = {
        {"the default 30 days, a budget of 20: over on the 1st and 2nd",
         {2026, 12, 15, 9, 0, 0, 0},
         {"show"},
         20,
         header + first + "yes\n" + second + "yes\n" + fourth + "no\n"},
        {"no budget is never over",
         {2026, 12, 15, 9, 0, 0, 0},
         {"show"},
         0,
         header + first + "no\n" + second + "no\n" + fourth + "no\n"},
        {"debits equal to the budget are not over it",
         {2026, 12, 4, 0, 0, 0, 0},
         {"show", "--days", "3"},
         29,
         header + second + "no\n" + fourth + "no\n"},
        {"today is the last of the days, back across a month's end",
         {2026, 12, 2, 23, 59, 0, 0},
         {"show", "--days=2"},
         30,
         header + first + "no\n" + second + "no\n"},
        {"the 30 days reach back across a year's end",
         {2027, 1, 1, 0, 0, 0, 0},
         {"show"},
         100,
         header + fourth + "no\n"},
        {"no reading in the days",
         {2027, 1, 10, 0, 0, 0, 0},
         {"show", "--days", "7"},
         100,
         "no readings from 2027-01-04 to 2027-01-10\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // HivePath must lead to the test's hive while the budget is written. The cases share
            // that hive, so each one overwrites the budget of the case before, and the block ends
            // this setting before RunShowOn makes its own.
            ScopedEnv registry("LEDGERIX_REGISTRY", hive);
            ASSERT_EQ(WriteRubDay(c.rubDay, store::AtHive(registry::HivePath())),
                      store::StoreStatus::Done);
        }
        std::string err;
        const auto [status, out] = RunShowOn(hive, c.today, c.args, err);
        EXPECT_EQ(status, 0) << err;
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, "");
    }
}

TEST_F(HistoryToolTest, ShowOfAHiveWithoutHistorySaysSo) {
    TempDir other;
    // Opening for writing makes the file but no history tables, which come only with Prepare. The
    // pointer is dropped within the statement, so the hive is closed again before the tool opens
    // it.
    const std::string empty = other / "registry.db";
    { ASSERT_NE(registry::Hive::Open(empty, registry::Hive::Mode::Write), nullptr); }
    std::string err;
    const auto [status, out] = RunShowOn(empty, {2026, 12, 15, 9, 0, 0, 0}, {"show"}, err);
    EXPECT_EQ(status, 0) << err;
    EXPECT_TRUE(out.starts_with("no history yet")) << out;
}

// --- the program --------------------------------------------------------------------------

TEST_F(HistoryToolTest, ShowRunsOnTheMachinesDate) {
    // The fixture is in the past: all of it is within the last 100000 days.
    const auto result = Run({"show", "--days", "100000"});
    EXPECT_EQ(result.status, 0) << result.err;
    // No budget was written to this hive, so no day is over it, not even the one with 29.50 spent.
    EXPECT_EQ(result.out,
              "date        spent  topped up  balance  over budget\n"
              "2026-12-01  29.50     500.00   470.50  no\n"
              "2026-12-02  20.25       0.00   450.25  no\n"
              "2026-12-04  10.25    1000.00  1440.00  no\n");
}

TEST_F(HistoryToolTest, ExportWritesTheDaysAskedForAsExactCsv) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // A missing --from or --to leaves that end open, both ends are inclusive, and CSV is the
    // format with or without --csv. A period without readings, such as 3 December, still gives the
    // header.
    const std::vector<Case> cases = {
        {{"export", "--csv"}, Csv(1, 8)},
        {{"export"}, Csv(1, 8)},
        {{"export", "--csv", "--from", "2026-12-02"}, Csv(4, 8)},
        {{"export", "--csv", "--to", "2026-12-01"}, Csv(1, 3)},
        {{"export", "--csv", "--from=2026-12-02", "--to=2026-12-02"}, Csv(4, 6)},
        {{"export", "--from", "2026-12-03", "--to", "2026-12-03", "--csv"}, kCsvHeader},
        {{"export", "--csv", "--from", "2027-01-01"}, kCsvHeader},
    };
    for (const auto& c : cases) {
        // Russian number formatting has a decimal comma, which would split a CSV field in two. The
        // output must be the same bytes in both locales.
        for (const char* lang : {"C.UTF-8", "ru_RU.UTF-8"}) {
            const auto result = Run(c.args, {{"LC_ALL", lang}});
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, c.out) << c.args.size() << " args, " << lang;
            EXPECT_EQ(result.err, "");
        }
    }
}

TEST_F(HistoryToolTest, ForgetDeletesTheDaysBeforeAndSaysHowMany) {
    // The day given is itself kept: the three readings of the 1st go, while the one taken a minute
    // after midnight on the 2nd stays as row 4.
    auto result = Run({"forget", "--before", "2026-12-02"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "deleted 3 readings before 2026-12-02\n");
    EXPECT_EQ(Run({"export"}).out, Csv(4, 8));

    result = Run({"forget", "--before", "2026-12-02"});
    EXPECT_EQ(result.out, "deleted 0 readings before 2026-12-02\n");
    result = Run({"forget", "--before=2026-12-04"});
    EXPECT_EQ(result.out, "deleted 3 readings before 2026-12-04\n");
    EXPECT_EQ(Run({"export"}).out, Csv(7, 8));
    // Counted in the table itself, so that the deletion is proved without relying on the program's
    // own export.
    EXPECT_EQ(RawInt(hive, "SELECT count(*) FROM history"), 2);
}

TEST_F(HistoryToolTest, AHiveWithoutHistoryExportsTheHeaderAndForgetsNothing) {
    TempDir other;
    const std::string empty = other / "registry.db";
    { ASSERT_NE(registry::Hive::Open(empty, registry::Hive::Mode::Write), nullptr); }
    // Called directly because Run would point the program at the seeded hive.
    auto result = RunProgram(kExe, {"export", "--csv"}, {{"LEDGERIX_REGISTRY", empty}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, kCsvHeader);
    result = RunProgram(kExe, {"forget", "--before", "2026-12-02"}, {{"LEDGERIX_REGISTRY", empty}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "deleted 0 readings before 2026-12-02\n");
    // The history is not made by looking at it.
    EXPECT_EQ(RawInt(empty, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'history%'"), 0);
}

TEST_F(HistoryToolTest, HelpAndVersion) {
    for (const char* arg : {"--help", "-h", "help"}) {
        const auto result = Run({arg});
        EXPECT_EQ(result.status, 0);
        // Only the start is compared, so the rest of the help may change freely.
        EXPECT_TRUE(result.out.starts_with("Usage: ledgerix-history COMMAND")) << result.out;
    }
    const auto result = Run({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string("ledgerix-history ") + kVersion + "\n");
}

TEST_F(HistoryToolTest, BadArgumentsAreOneLineAndTouchNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // The last case has a line break inside the argument. It must come back as a backslash and an
    // n, or the message would take two lines and fail ExpectError.
    const std::vector<Case> cases = {
        {{}, "no command given"},
        {{"list"}, "unknown command \"list\""},
        {{"--csv"}, "unknown command \"--csv\""},
        {{"export", "--from", "2026-02-30"}, "--from: \"2026-02-30\" is not a date"},
        {{"export", "--to", "2026-12-1"}, "--to: \"2026-12-1\" is not a date"},
        {{"export", "--from", "2026-12-02", "--to", "2026-12-01"}, "is after --to"},
        {{"export", "--from"}, "--from needs a value"},
        {{"export", "--json"}, "unexpected \"--json\""},
        {{"forget"}, "forget needs --before DATE"},
        {{"forget", "--before", "yesterday"}, "--before: \"yesterday\" is not a date"},
        {{"forget", "--before", "2023-02-29"}, "is not a date"},
        {{"forget", "--before", "2026-12-02", "extra"}, "unexpected \"extra\""},
        {{"show", "--days", "0"}, "--days: \"0\" is not a number of days"},
        {{"show", "--days", "-3"}, "is not a number of days"},
        {{"show", "--days", "7x"}, "is not a number of days"},
        {{"show", "--days", "7", "--days", "8"}, "unexpected \"--days\""},
        {{"show", "--from", "2026-12-01"}, "unexpected \"--from\""},
        {{"show", "--days", "1\n2"}, "\"1\\n2\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        ExpectError(Run(c.args), c.says);
    }
    // One count serves all the cases, as they run on the same hive. It also shows that arguments
    // are checked to the end before anything is deleted: "forget --before 2026-12-02 extra" would
    // otherwise have left 5 rows.
    EXPECT_EQ(RawInt(hive, "SELECT count(*) FROM history"), 8);
}

TEST_F(HistoryToolTest, AHistoryItCannotUseIsAnErrorAndStaysAsItWas) {
    struct Case {
        std::string sql;
        std::string says;
    };
    // The second case copies the rows into a table without payment_date, so all 8 readings are
    // still there to be counted though the history is unusable.
    const std::vector<Case> cases = {
        {"UPDATE history_format SET version = 2", "written by a newer version of Ledgerix"},
        {"CREATE TABLE h2 AS SELECT seq, time_ms, day, balance, change, debits, topups"
         " FROM history; DROP TABLE history; ALTER TABLE h2 RENAME TO history",
         "its tables are not whole"},
    };
    for (const auto& c : cases) {
        TempDir other;
        const std::string path = other / "registry.db";
        ASSERT_TRUE(SeedHistory(path, FixtureReadings()));
        ASSERT_TRUE(RawExec(path, c.sql));
        // The first element spells out its type because a list of bare braces gives the loop
        // nothing to deduce one from; the others convert to it.
        for (const std::vector<std::string>& args : {std::vector<std::string>{"show"},
                                                     {"export", "--csv"},
                                                     {"forget", "--before", "2026-12-31"}}) {
            SCOPED_TRACE(args.front());
            ExpectError(RunProgram(kExe, args, {{"LEDGERIX_REGISTRY", path}}), c.says);
        }
        // The forget above asks for every day of the fixture, so 8 rows left means that it was
        // refused before deleting.
        EXPECT_EQ(RawInt(path, "SELECT count(*) FROM history"), 8);
    }
}

// A page SQLite cannot read (the index over the days, or the table itself) is SQLite's error on
// one line with status 1, never "no readings" or a short CSV with status 0.
TEST_F(HistoryToolTest, ACorruptPageIsAnErrorNeverAShortHistory) {
    // Each command is paired with a page it has to read. Damage to the index must be noticed as
    // well as damage to the table, since either one could make the history look shorter than it
    // is.
    const struct {
        const char* page;
        std::vector<std::string> args;
    } cases[] = {
        {"history_by_day", {"show", "--days", "100000"}},
        {"history_by_day", {"export", "--csv", "--from", "2026-12-01"}},
        {"history_by_day", {"forget", "--before", "2026-12-02"}},
        {"history", {"show", "--days", "100000"}},
        {"history", {"export", "--csv"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + ": " + c.args.front());
        TempDir other;
        const std::string path = other / "registry.db";
        ASSERT_TRUE(SeedHistory(path, FixtureReadings()));
        ASSERT_TRUE(CorruptRootPage(path, c.page));
        const ProcessResult result = RunProgram(kExe, c.args, {{"LEDGERIX_REGISTRY", path}});
        // ExpectError does not fit here: it wants an empty standard output, while an export may
        // have written its header or some rows before it met the damage.
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err.starts_with("ledgerix-history: ")) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        EXPECT_NE(result.err.find("database disk image is malformed"), std::string::npos)
            << result.err;
        // What was written before the damage was met is never taken for the whole.
        EXPECT_EQ(result.out.find("no readings"), std::string::npos) << result.out;
    }
}

TEST_F(HistoryToolTest, NoHiveIsAnErrorAndIsNotMade) {
    // The folder is missing too, so the check after the loop shows that the program made neither
    // it nor a file in it.
    const std::string missing = dir / "none/registry.db";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"show"},
                                                 {"export", "--csv"},
                                                 {"forget", "--before", "2026-12-31"}}) {
        SCOPED_TRACE(args.front());
        ExpectError(RunProgram(kExe, args, {{"LEDGERIX_REGISTRY", missing}}),
                    "no hive at " + missing);
    }
    EXPECT_FALSE(Exists(dir / "none"));
    // A file that is no hive is told as such.
    const std::string other = dir / "other.db";
    // The file needs some content, because SQLite takes an empty file for a new, empty database.
    WriteFile(other, "not a database, not at all, but long enough to look at\n");
    ExpectError(RunProgram(kExe, {"export"}, {{"LEDGERIX_REGISTRY", other}}),
                "cannot be opened as a Ledgerix hive");
}

TEST_F(HistoryToolTest, AWriteErrorOnStandardOutputIsReported) {
    // Every write to this Linux device fails with "No space left on device", which stands in for a
    // full disk.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"export", "--csv"},
                                                 {"show", "--days", "100000"},
                                                 {"forget", "--before", "2026-11-01"},
                                                 {"--help"}}) {
        // The forget case asks for days before the first reading, so it deletes nothing and its
        // only output is the count, which is what fails to be written.
        SCOPED_TRACE(args.front());
        std::string err;
        EXPECT_EQ(RunToDescriptor(args, hive, full, err), 1);
        EXPECT_EQ(err,
                  "ledgerix-history: cannot write to standard output: No space left on "
                  "device\n");
    }
    ::close(full);

    // A reader that has gone: the program says so rather than dying of SIGPIPE.
    int pipeEnds[2];
    // With close-on-exec the child gets no stray copy of either end. Once the read end is closed
    // here nobody can read, and the child's write fails at once.
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    ::close(pipeEnds[0]);
    std::string err;
    // Death by SIGPIPE would come back as -1, so the 1 shows that the program handled the failed
    // write itself.
    EXPECT_EQ(RunToDescriptor({"export", "--csv"}, hive, pipeEnds[1], err), 1);
    EXPECT_EQ(err, "ledgerix-history: cannot write to standard output: Broken pipe\n");
    ::close(pipeEnds[1]);
}

TEST_F(HistoryToolTest, ABusyHiveIsReportedAndNothingIsDeleted) {
    LockHolder holder(hive);
    // Without the lock the forget would succeed and the test would prove nothing about a busy
    // hive.
    ASSERT_TRUE(holder.held());
    ExpectError(Run({"forget", "--before", "2026-12-31"}), "is busy");
    // The lock is let go before counting, so that it cannot get in the way of the count.
    holder.Release();
    EXPECT_EQ(RawInt(hive, "SELECT count(*) FROM history"), 8);
}

TEST(HistoryOptionsTest, DatesAreRealDaysWrittenInFull) {
    for (const char* day : {"2024-02-29", "2026-12-31", "0001-01-01", "9999-12-31"}) {
        EXPECT_EQ(historytool::ParseDay(day), day);
    }
    // Beside days missing from the calendar, these are forms a lenient number parser might let
    // through: a missing zero, a trailing space, a plus sign, other separators or none. 2023 is no
    // leap year, unlike 2024 above.
    for (const char* day :
         {"2023-02-29", "2026-13-01", "2026-00-10", "2026-04-31", "0000-01-01", "2026-1-01",
          "2026-01-1", "2026-01-01 ", "+026-01-01", "2026/01/01", "", "20260101"}) {
        EXPECT_EQ(historytool::ParseDay(day), std::nullopt) << day;
    }
}

}  // namespace
}  // namespace ledgerix::testing
