// Setup mode and service mode storing at the same moment: every accessor's write lands.

#include <gtest/gtest.h>

#include "store/counter_store.h"
#include "store/settings_store.h"
#include "store_fixture.h"

namespace ledgerix {
namespace {

class StoreConcurrency : public testing::StoreTest {};

// One process keeps the daily counter, the other the settings, both as fast as they can.
// Each reads back what it has just written: a write lost to the other's lock, or a value
// torn by it, shows as a different value.
TEST_F(StoreConcurrency, TwoProgramsStoringAtOnceLoseNoWrite) {
    constexpr int kRounds = 150;  // two writes and two reads each
    testing::Children children;
    children.Start([this]() -> std::string {
        std::string found;
        for (int i = 1; i <= kRounds && found.size() < 200; ++i) {
            StoreSpentOnCountingDay(i + 0.25, store::AtHive(registry::HivePath()));
            StoreCountingDay(45000 + i / 1024.0, store::AtHive(registry::HivePath()));
            if (GetLastCountMinus(store::AtHive(registry::HivePath())) != i + 0.25) {
                found += "lastcountminus " + std::to_string(i) + " lost; ";
            }
            if (GetLastCountDate(0.0, store::AtHive(registry::HivePath())) != 45000 + i / 1024.0) {
                found += "lastcountdate " + std::to_string(i) + " lost; ";
            }
        }
        return found;
    });
    children.Start([this]() -> std::string {
        std::string found;
        for (int i = 1; i <= kRounds && found.size() < 200; ++i) {
            const std::string path = "/var/log/kam/" + std::to_string(i) + ".log";
            WriteLogPath(path, codePage(), store::AtHive(registry::HivePath()));
            WriteRubDay(i, store::AtHive(registry::HivePath()));
            if (GetLogPath(codePage(), store::AtHive(registry::HivePath())) != path) {
                found += "logpath " + std::to_string(i) + " lost; ";
            }
            if (GetRubDay(store::AtHive(registry::HivePath())) != i)
                found += "rubday " + std::to_string(i) + " lost; ";
        }
        return found;
    });
    for (const auto& report : children.Wait()) {
        EXPECT_TRUE(report.finished);
        EXPECT_EQ(report.text, "");
    }
    EXPECT_EQ(GetLogPath(codePage(), store::AtHive(registry::HivePath())),
              "/var/log/kam/" + std::to_string(kRounds) + ".log");
    EXPECT_EQ(GetRubDay(store::AtHive(registry::HivePath())), kRounds);
    EXPECT_EQ(GetLastCountMinus(store::AtHive(registry::HivePath())), kRounds + 0.25);
    EXPECT_EQ(GetLastCountDate(0.0, store::AtHive(registry::HivePath())), 45000 + kRounds / 1024.0);
}

}  // namespace
}  // namespace ledgerix
