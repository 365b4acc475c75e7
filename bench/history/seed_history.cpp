// ledgerix_seed_history HIVE_PATH --days N --every-minutes M
//
// Fills the hive at HIVE_PATH (made when missing) with N days of readings, one every M
// minutes, the last one now: a balance that falls by small debits (most readings find a
// debit of a few roubles, some find none) and rises by a top-up of 500 to 1500 roubles every
// three to four weeks, each top-up moving the payment date ("DD.MM.YYYY") 30 days on. The
// figures come from a fixed seed, so two hives seeded at the same moment are alike. Rows
// already in the hive stay; the new ones follow them. One transaction; prints the number of
// rows written. Exit status 0, or 1 with a line on stderr.
#include <time.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "registry/history.h"
#include "registry/hive.h"

namespace {

using ledgerix::registry::History;
using ledgerix::registry::HistoryRow;
using ledgerix::registry::Hive;

int Fail(const std::string& message) {
    std::fprintf(stderr, "ledgerix_seed_history: %s\n", message.c_str());
    return 1;
}

bool ParseCount(std::string_view text, std::int64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

// The local date of a moment, as the log's payment dates and the history's days write it.
std::string LocalDate(std::int64_t seconds, bool dotted) {
    const time_t moment = static_cast<time_t>(seconds);
    struct tm local {};
    localtime_r(&moment, &local);
    char text[48];
    if (dotted) {
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1,
                      local.tm_year + 1900);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday);
    }
    return text;
}

// Amounts in whole kopecks, as a log has them.
double Kopecks(std::int64_t kopecks) {
    return static_cast<double>(kopecks) / 100.0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string usage = "usage: ledgerix_seed_history HIVE_PATH --days N --every-minutes M";
    if (argc != 6) return Fail(usage);
    const std::string path = argv[1];
    std::int64_t days = 0;
    std::int64_t every = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        std::int64_t* target = name == "--days"            ? &days
                               : name == "--every-minutes" ? &every
                                                           : nullptr;
        if (target == nullptr || !ParseCount(argv[i + 1], *target)) return Fail(usage);
    }
    if (days == 0 || every == 0) return Fail(usage);

    Hive::OpenStatus status = Hive::OpenStatus::Ok;
    std::string reason;
    const auto hive = Hive::Open(path, Hive::Mode::Write, &status, 30'000, &reason);
    if (!hive) return Fail("cannot open " + path + ": " + reason);
    if (!hive->Begin()) return Fail("cannot write " + path + ": " + hive->LastError());
    History history(*hive);
    if (!history.Prepare()) return Fail("the history in " + path + " cannot be written");

    std::mt19937_64 random(20261215);
    const std::int64_t step = every * 60;
    const std::int64_t count = days * 24 * 60 / every;
    const std::int64_t now = static_cast<std::int64_t>(::time(nullptr)) / step * step;
    std::int64_t balance = 80'000;  // kopecks
    std::int64_t nextTopUp = 0;
    std::string paymentDate;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t seconds = now - (count - 1 - i) * step;
        HistoryRow row;
        row.timeMs = seconds * 1000 + static_cast<std::int64_t>(random() % 1000);
        row.day = LocalDate(seconds, false);
        std::int64_t debit = 0;
        std::int64_t topUp = 0;
        if (random() % 10 < 4) debit = 10 + static_cast<std::int64_t>(random() % 490);
        if (seconds >= nextTopUp) {
            if (i > 0) topUp = 50'000 + static_cast<std::int64_t>(random() % 100'001);
            nextTopUp = seconds + (21 + static_cast<std::int64_t>(random() % 8)) * 86'400;
            paymentDate = LocalDate(seconds + 30 * 86'400, true);
        }
        if (debit > balance + topUp) debit = 0;
        balance += topUp - debit;
        row.balance = Kopecks(balance);
        row.change = Kopecks(topUp - debit);
        row.debits = Kopecks(debit);
        row.topups = Kopecks(topUp);
        row.paymentDate = paymentDate;
        if (!history.Append(row)) return Fail("cannot write " + path + ": " + hive->LastError());
    }
    if (!hive->Commit()) return Fail("cannot write " + path + ": " + hive->LastError());
    std::printf("%lld\n", static_cast<long long>(count));
    return 0;
}
