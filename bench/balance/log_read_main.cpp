// ledgerix-log-read LOG [START_BALANCE]: one reading of LOG, as a poll that found it changed
// makes it (under the user's locale), then "balance previous change debits date peak-rss-kib".
// What the reading took is removed from the log, as always.

#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/service_state.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "store/log_reader.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: ledgerix-log-read LOG [START_BALANCE]\n");
        return 2;
    }
    const ledgerix::LinuxPlatform platform;
    const ledgerix::Services services = platform.services();
    const ledgerix::Separators separators = ledgerix::CaptureSeparators(*services.locale);
    ledgerix::BalanceState state;
    if (argc == 3) {
        const char* text = argv[2];
        std::from_chars(text, text + std::strlen(text), state.current);
    }
    const ledgerix::LogReading reading = ledgerix::ReadBalanceLog(
        {argv[1]}, state, services.clock->MonotonicMs(), separators, *services.locale);
    if (reading.outcome != ledgerix::LogReadOutcome::Completed) {
        std::fprintf(stderr, "ledgerix-log-read: the log was not read\n");
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    char balance[64];
    char previous[64];
    char change[64];
    char debits[64];
    *std::to_chars(balance, balance + 63, state.current).ptr = '\0';
    *std::to_chars(previous, previous + 63, state.previous).ptr = '\0';
    *std::to_chars(change, change + 63, state.change).ptr = '\0';
    *std::to_chars(debits, debits + 63, reading.debits).ptr = '\0';
    std::printf("%s %s %s %s %s %ld\n", balance, previous, change, debits,
                state.paymentDateText.c_str(), usage.ru_maxrss);
    return 0;
}
