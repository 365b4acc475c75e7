// The poll that finds nothing new, beside a bare stat of the same path; and the reading of a
// log of dialer lines (every line converted and counted), in bytes per second.

#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/service_state.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "registry/hive.h"
#include "store/change_detection.h"
#include "store/log_reader.h"

namespace {

// A folder of the run's own, removed at the end.
class Scratch {
  public:
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ledgerix-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const char* name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// A log of `bytes` of dialer lines, every one a debit of 7 kopecks, whose last line repeats
// the balance before it.
void WriteLog(const std::string& path, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::size_t written = 0;
    long cents = 50'000'00;
    char line[96];
    while (written < bytes) {
        const int length = std::snprintf(
            line, sizeof line, "%02ld:%02ld:%02ld s%ld %ld.%02ld 25.12.2026\n", (cents / 3600) % 24,
            (cents / 60) % 60, cents % 60, cents % 977, cents / 100, cents % 100);
        out.write(line, length);
        written += static_cast<std::size_t>(length);
        cents -= 7;
    }
    const int length = std::snprintf(line, sizeof line, "23:59:59 s1 %ld.%02ld 25.12.2026\n",
                                     (cents + 7) / 100, (cents + 7) % 100);
    out.write(line, length);
}

void BM_Stat(benchmark::State& state) {
    Scratch scratch;
    const std::string log = scratch.File("kam.log");
    WriteLog(log, 4096);
    for (auto _ : state) {
        struct stat info {};
        benchmark::DoNotOptimize(::stat(log.c_str(), &info));
    }
}
BENCHMARK(BM_Stat);

void BM_IdlePoll(benchmark::State& state) {
    const ledgerix::LinuxPlatform platform;
    Scratch scratch;
    ledgerix::ServiceState service;
    service.services = platform.services();
    service.hivePath = ledgerix::registry::HivePath();
    service.settings.logPath = scratch.File("kam.log");
    WriteLog(service.settings.logPath, 4096);
    const ledgerix::Moment now = service.services.clock->Read();
    // The first poll reads and empties the log, the second reads the empty log; the rest
    // find nothing.
    ledgerix::CheckLogChanges(service, now);
    ledgerix::CheckLogChanges(service, now);
    if (!service.logStampSeen) state.SkipWithError("the first polls did not read the log");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ledgerix::CheckLogChanges(service, now));
    }
}
BENCHMARK(BM_IdlePoll);

void BM_ReadLog(benchmark::State& state) {
    const ledgerix::LinuxPlatform platform;
    const ledgerix::Services services = platform.services();
    const ledgerix::Separators separators = ledgerix::CaptureSeparators(*services.locale);
    Scratch scratch;
    const std::string log = scratch.File("kam.log");
    const std::string master = scratch.File("master.log");
    const auto bytes = static_cast<std::size_t>(state.range(0)) << 20;
    WriteLog(master, bytes);
    for (auto _ : state) {
        // Every reading takes its lines out of the log: it is put back, untimed.
        state.PauseTiming();
        std::filesystem::copy_file(master, log, std::filesystem::copy_options::overwrite_existing);
        ledgerix::BalanceState balance;
        state.ResumeTiming();
        const ledgerix::LogReading reading =
            ledgerix::ReadBalanceLog({log}, balance, 0, separators, *services.locale);
        if (reading.outcome != ledgerix::LogReadOutcome::Completed || !reading.emptied) {
            state.SkipWithError("the reading did not take the log");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReadLog)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
