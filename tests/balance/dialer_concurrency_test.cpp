// The log is read while a second process, the dialer stand-in, appends to it at full speed:
// every line must be read exactly once.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <charconv>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/column_split.h"
#include "core/service_state.h"
#include "platform/fakes/fake_platform.h"
#include "store/change_detection.h"
#include "store/counter_store.h"
#include "store/log_reader.h"
#include "test_support.h"

extern char** environ;

namespace ledgerix {
namespace {

constexpr double kStart = 100000.0;
constexpr double kStep = -0.25;  // exact in binary: sums of steps are exact

std::string Text(double value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

struct Phase {
    long count;
    long burst;
    long intervalMs;
};

struct Outcome {
    std::vector<double> expected;  // every balance written, in order
    std::vector<double> seen;      // every balance read, in order
    int unreadable = 0;            // lines read that are no whole dialer line
    int shown = 0;                 // polls that reported a change
    int unexpectedChanges = 0;     // reported changes that are no debit
    double shownChange = 0.0;      // the changes shown, summed
    bool writerOk = true;
};

// Runs the writer phases one after another while polling, then polls until the log is empty.
Outcome RunWriters(fakes::FakePlatform& platform, ServiceState& state,
                   const std::vector<Phase>& phases, bool lock) {
    Outcome outcome;
    const LogLineObserver observer = [&](std::string_view line) {
        if (line.empty()) return;  // an emptied log read once more
        const std::string_view text = ColumnView(line, ' ', 2);
        double value = 0.0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() ||
            ColumnView(line, ' ', 3) != "25.12.2026") {
            ++outcome.unreadable;
        } else {
            outcome.seen.push_back(value);
        }
    };
    auto poll = [&] {
        if (CheckLogChanges(state, platform.clock.Read(), {}, observer)) {
            ++outcome.shown;
            outcome.shownChange += state.balance.change;
            if (!(state.balance.change > 0.0)) ++outcome.unexpectedChanges;
        }
    };

    double next = kStart;
    for (const Phase& phase : phases) {
        std::vector<std::string> args = {
            LEDGERIX_DIALER_SIM,
            "--log",
            state.settings.logPath,
            "--seq",
            Text(next) + "," + Text(kStep) + "," + std::to_string(phase.count),
            "--burst",
            std::to_string(phase.burst),
            "--interval",
            std::to_string(phase.intervalMs),
            "--date",
            "25.12.2026"};
        if (!lock) args.push_back("--no-lock");
        for (long k = 0; k < phase.count; ++k) outcome.expected.push_back(next + kStep * k);
        next += kStep * static_cast<double>(phase.count);

        const pid_t writer = Spawn(args);
        if (writer < 0) {
            outcome.writerOk = false;
            return outcome;
        }
        int status = 0;
        while (::waitpid(writer, &status, WNOHANG) == 0) {
            poll();
            ::usleep(200);  // pacing only: nothing here depends on how long anything takes
        }
        outcome.writerOk = outcome.writerOk && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    for (int i = 0; i < 100; ++i) {
        const auto stamp = platform.files.Stamp(state.settings.logPath);
        if (stamp && stamp->size == 0 && state.logStampSeen == stamp) break;
        poll();
    }
    return outcome;
}

class DialerConcurrency : public ::testing::Test {
  protected:
    void SetUp() override {
        state.services = platform.services;
        state.hivePath = registry::HivePath();
        platform.clock.Set(CalendarTime{2026, 3, 10, 12, 0, 0, 0});
        state.counter.countingDay = LocalNow(platform.clock);
        state.settings.logPath = dir.Path("kam.log");
        testing::WriteFile(state.settings.logPath, "");
        state.balance.current = kStart - kStep;  // the first line is then one step down as well
    }
    fakes::FakePlatform platform;
    ServiceState state;
    testing::TempDir dir;
    testing::ScopedEnv hive{"LEDGERIX_REGISTRY", dir.Path("registry.db")};
};

// In bursts, then at full speed: with the lock, nothing is lost and nothing is read twice.
TEST_F(DialerConcurrency, ALockingWriterLosesNoLine) {
    const Outcome outcome = RunWriters(platform, state, {{3000, 100, 2}, {3000, 1, 0}}, true);

    ASSERT_TRUE(outcome.writerOk);
    EXPECT_EQ(outcome.unreadable, 0);
    ASSERT_EQ(outcome.seen.size(), outcome.expected.size());
    EXPECT_TRUE(outcome.seen == outcome.expected);
    EXPECT_EQ(state.balance.current, outcome.expected.back());
    // Every line is one step down: every change shown is a debit of one step or more, and
    // the counter and the changes shown both add up to every line written.
    EXPECT_EQ(outcome.unexpectedChanges, 0);
    EXPECT_GT(outcome.shown, 0);
    const double total = -kStep * static_cast<double>(outcome.expected.size());
    EXPECT_EQ(outcome.shownChange, total);
    EXPECT_EQ(state.counter.spentOnCountingDay, total);
    EXPECT_EQ(GetLastCountMinus(store::AtHive(registry::HivePath())),
              state.counter.spentOnCountingDay);
    EXPECT_EQ(testing::ReadFile(state.settings.logPath), "");
}

// A writer that does not lock can lose a line appended between the last size check and the
// cut; the figure is reported, not asserted.
TEST_F(DialerConcurrency, ANonLockingWriterReport) {
    const Outcome outcome = RunWriters(platform, state, {{20000, 1, 0}}, false);
    ASSERT_TRUE(outcome.writerOk);

    std::map<double, int> reads;
    for (double value : outcome.seen) ++reads[value];
    long lost = 0;
    long duplicated = 0;
    for (double value : outcome.expected) {
        const auto found = reads.find(value);
        if (found == reads.end()) {
            ++lost;
        } else if (found->second > 1) {
            duplicated += found->second - 1;
        }
    }
    std::cout << "non-locking writer: " << outcome.expected.size() << " lines written, " << lost
              << " lost, " << duplicated << " read twice, " << outcome.unreadable << " read torn, "
              << outcome.shown << " changes shown\n";
    RecordProperty("lines_written", static_cast<int>(outcome.expected.size()));
    RecordProperty("lines_lost", static_cast<int>(lost));
    RecordProperty("lines_read_twice", static_cast<int>(duplicated));
    RecordProperty("lines_torn", outcome.unreadable);
}

}  // namespace
}  // namespace ledgerix
