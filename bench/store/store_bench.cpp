// What one accessor call costs: it opens the hive, does its one read or write, and closes it.
// A write is two transactions (the key, then the value) and waits for the disk at its commit
// (synchronous=EXTRA); BM_*/disk puts the hive in TMPDIR (or /tmp), BM_*/memory in /dev/shm,
// where syncing costs nothing, so the difference between them is the price of durability.
//
//   build/bench/bench/store/ledgerix_store_bench --benchmark_repetitions=3
//       --benchmark_report_aggregates_only=true   (one command line)

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/codepage.h"
#include "platform/services.h"
#include "store/counter_store.h"
#include "store/settings_store.h"

namespace ledgerix {
namespace {

// A hive in a fresh folder named by LEDGERIX_REGISTRY, for one benchmark.
class BenchHive {
  public:
    explicit BenchHive(bool inMemory) {
        std::string base = "/dev/shm";
        if (!inMemory || access(base.c_str(), W_OK) != 0) {
            const char* tmp = std::getenv("TMPDIR");
            base = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
        }
        std::string pattern = base + "/ledgerix-bench-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
        setenv("LEDGERIX_REGISTRY", (folder_ + "/registry.db").c_str(), 1);
    }
    ~BenchHive() {
        unsetenv("LEDGERIX_REGISTRY");
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

  private:
    std::string folder_;
};

void BM_WriteCountMinus(benchmark::State& state) {
    BenchHive hive(state.range(0) != 0);
    double spentOnCountingDay = 0.0;
    for (auto _ : state) {
        spentOnCountingDay += 1.0;
        StoreSpentOnCountingDay(spentOnCountingDay, store::AtHive(registry::HivePath()));
    }
}
BENCHMARK(BM_WriteCountMinus)->ArgName("memory")->Arg(0)->Arg(1)->UseRealTime();

void BM_GetLastCountMinus(benchmark::State& state) {
    BenchHive hive(state.range(0) != 0);
    StoreSpentOnCountingDay(12.5, store::AtHive(registry::HivePath()));
    for (auto _ : state)
        benchmark::DoNotOptimize(GetLastCountMinus(store::AtHive(registry::HivePath())));
}
BENCHMARK(BM_GetLastCountMinus)->ArgName("memory")->Arg(0)->Arg(1)->UseRealTime();

// The start of service mode: all four readers, on a hive that has all four values.
void BM_LoadAtStart(benchmark::State& state) {
    BenchHive hive(false);
    StoreSpentOnCountingDay(12.5, store::AtHive(registry::HivePath()));
    StoreCountingDay(45000.5, store::AtHive(registry::HivePath()));
    const LinuxPlatform platform;
    const CodePage& codePage = *platform.services().codePage;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetLogPath(codePage, store::AtHive(registry::HivePath())));
        benchmark::DoNotOptimize(GetRubDay(store::AtHive(registry::HivePath())));
        benchmark::DoNotOptimize(GetLastCountMinus(store::AtHive(registry::HivePath())));
        benchmark::DoNotOptimize(GetLastCountDate(0.0, store::AtHive(registry::HivePath())));
    }
}
BENCHMARK(BM_LoadAtStart)->UseRealTime();

// What a reading that spends costs the store: the counter alone (without a history row), and the
// counter with the reading's history row and the log's mark, in the same one transaction. Both pay
// one commit, so their times on disk must be about the same; run `bench/shell/history_fsync.sh` to
// count the syncs of each.
void BM_CommitCounter(benchmark::State& state) {
    BenchHive hive(state.range(0) != 0);
    double spentOnCountingDay = 0.0;
    for (auto _ : state) {
        spentOnCountingDay += 1.0;
        StoreCounter(spentOnCountingDay, 45000.5, store::AtHive(registry::HivePath()));
    }
}
BENCHMARK(BM_CommitCounter)->ArgName("memory")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_CommitCounter)->Name("BM_CommitCounter/fixed")->Arg(0)->Iterations(200);

void BM_CommitReading(benchmark::State& state) {
    BenchHive hive(state.range(0) != 0);
    ReadingRecord record;
    record.counterChanged = true;
    record.row = {0, 1'781'000'000'000, "2026-06-09", 500.0, -1.0, 1.0, 0.0, "25.12.2026"};
    double spentOnCountingDay = 0.0;
    for (auto _ : state) {
        spentOnCountingDay += 1.0;
        record.row.timeMs += 600'000;
        record.row.balance -= 1.0;
        record.mark.offset += 33;
        StoreReading(spentOnCountingDay, 45000.5, record, nullptr, nullptr,
                     store::AtHive(registry::HivePath()));
    }
}
BENCHMARK(BM_CommitReading)->ArgName("memory")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_CommitReading)->Name("BM_CommitReading/fixed")->Arg(0)->Iterations(200);

}  // namespace
}  // namespace ledgerix
