// Several processes on one hive at once: nothing lost, nothing torn, nothing made twice.

#include <gtest/gtest.h>

#include "raw_sqlite.h"
#include "registry/hive.h"
#include "test_files.h"

namespace ledgerix::registry {
namespace {

using testing::Children;
using testing::TempFolder;

constexpr std::string_view kKey = "software\\tornvale\\ledgerix";

// A name and a number: "r" and 3 give "r3". (Built by appending: GCC 12 warns falsely of
// overlapping copies, -Wrestrict, for a short literal + std::to_string at -O3.)
std::string Numbered(std::string_view name, int number) {
    std::string text(name);
    text += std::to_string(number);
    return text;
}

std::optional<std::uint32_t> ReadCounter(const Hive& hive, const std::string& name,
                                         std::string& found) {
    const auto key = hive.OpenKey(kKey);
    const auto value = key ? hive.QueryValue(*key, name) : std::nullopt;
    if (!value) return std::nullopt;
    if (value->type != ValueType::Dword || value->data.size() != 4) {
        found += name + " torn; ";
        return std::nullopt;
    }
    const auto& d = value->data;
    return d[0] | (d[1] << 8) | (d[2] << 16) | (std::uint32_t{d[3]} << 24);
}

// Two writers, each with its own connection, count their own values up as fast as they
// can, every write a transaction of its own that must wait for the other's lock, and each
// watches the other's value: a write reported as failed, a value going back or torn, or a
// final value that is not the last one written means a lost write.
TEST(HiveConcurrency, TwoWritersAtOnceLoseNothing) {
    constexpr std::uint32_t kWrites = 2000;
    TempFolder temp;
    const std::string path = temp / "registry.db";
    {
        auto hive = Hive::Open(path, Hive::Mode::Write);
        ASSERT_TRUE(hive && hive->CreateKey(kKey));
    }
    Children children;
    for (int writer = 0; writer < 2; ++writer) {
        children.Start([&, writer]() -> std::string {
            const std::string mine = "counter" + std::to_string(writer);
            const std::string theirs = "counter" + std::to_string(1 - writer);
            auto hive = Hive::Open(path, Hive::Mode::Write);
            const auto key = hive ? hive->OpenKey(kKey) : std::nullopt;
            if (!key) return "open failed";
            std::string found;
            std::uint32_t seen = 0;
            for (std::uint32_t i = 1; i <= kWrites && found.size() < 200; ++i) {
                if (!hive->SetValue(*key, mine, ValueType::Dword, EncodeDword(i))) {
                    found += "write " + std::to_string(i) + " failed; ";
                }
                if (i % 4 == 0) {
                    const auto now = ReadCounter(*hive, theirs, found);
                    if (now && *now < seen) found += theirs + " went back; ";
                    if (now) seen = *now;
                }
            }
            return found;
        });
    }
    for (const auto& report : children.Wait()) {
        EXPECT_TRUE(report.finished);
        EXPECT_EQ(report.text, "");
    }
    auto hive = Hive::Open(path, Hive::Mode::Read);
    ASSERT_NE(hive, nullptr);
    std::string found;
    EXPECT_EQ(ReadCounter(*hive, "counter0", found), kWrites);
    EXPECT_EQ(ReadCounter(*hive, "counter1", found), kWrites);
    EXPECT_EQ(found, "");
}

// Processes that find no hive and make it at the same moment make one hive, with one root
// and one key path, and each one's value is in it.
TEST(HiveConcurrency, ANewHiveMadeByManyAtOnceIsMadeOnce) {
    constexpr int kRounds = 6;
    constexpr int kProcesses = 4;
    TempFolder temp;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string path = temp / (Numbered("r", round) + "/registry.db");
        Children children;
        for (int p = 0; p < kProcesses; ++p) {
            children.Start([&, p]() -> std::string {
                auto hive = Hive::Open(path, Hive::Mode::Write);
                if (!hive) return "open failed; ";
                if (!hive->CreateKey(kKey)) return "create failed; ";
                const auto key = hive->OpenKey(kKey);
                if (!key ||
                    !hive->SetValue(*key, Numbered("v", p), ValueType::Dword, EncodeDword(1))) {
                    return "write failed; ";
                }
                return "";
            });
        }
        for (const auto& report : children.Wait()) {
            EXPECT_TRUE(report.finished);
            EXPECT_EQ(report.text, "");
        }
        EXPECT_EQ(testing::RawInt(path, "SELECT count(*) FROM keys WHERE parent = 0"), 1);
        EXPECT_EQ(testing::RawInt(path, "SELECT count(*) FROM keys"), 4);
        EXPECT_EQ(testing::RawInt(path, "SELECT count(*) FROM vals"), kProcesses);
    }
}

}  // namespace
}  // namespace ledgerix::registry
