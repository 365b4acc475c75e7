// Setup mode and service mode storing at the same moment: every accessor's write lands.

#include <gtest/gtest.h>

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
    children.Start([]() -> std::string {
        std::string found;
        for (int i = 1; i <= kRounds && found.size() < 200; ++i) {
            LastCountMinus = i + 0.25;
            LastCountDate = 45000 + i / 1024.0;
            TMainFormOps::WriteCountMinus();
            TMainFormOps::WriteCountDate();
            if (TMainFormOps::GetLastCountMinus() != i + 0.25) {
                found += "lastcountminus " + std::to_string(i) + " lost; ";
            }
            if (TMainFormOps::GetLastCountDate() != 45000 + i / 1024.0) {
                found += "lastcountdate " + std::to_string(i) + " lost; ";
            }
        }
        return found;
    });
    children.Start([]() -> std::string {
        std::string found;
        testing::FakeSetupForm form;
        for (int i = 1; i <= kRounds && found.size() < 200; ++i) {
            form.logPathText = "/var/log/kam/" + std::to_string(i) + ".log";
            form.rubDayValue = i;
            form.WriteLogPath();
            form.WriteRubDay();
            if (TSetupFormOps::GetLogPath() != form.logPathText) {
                found += "logpath " + std::to_string(i) + " lost; ";
            }
            if (TSetupFormOps::GetRubDay() != i) found += "rubday " + std::to_string(i) + " lost; ";
        }
        return found;
    });
    for (const auto& report : children.Wait()) {
        EXPECT_TRUE(report.finished);
        EXPECT_EQ(report.text, "");
    }
    EXPECT_EQ(TSetupFormOps::GetLogPath(), "/var/log/kam/" + std::to_string(kRounds) + ".log");
    EXPECT_EQ(TSetupFormOps::GetRubDay(), kRounds);
    EXPECT_EQ(TMainFormOps::GetLastCountMinus(), kRounds + 0.25);
    EXPECT_EQ(TMainFormOps::GetLastCountDate(), 45000 + kRounds / 1024.0);
}

}  // namespace
}  // namespace ledgerix
