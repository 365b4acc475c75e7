#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <string>

#include "platform/fakes/fake_platform.h"
#include "ui/application.h"

namespace ledgerix {
class NotificationWindow;
}

namespace ledgerix::testing {

// The notification window (or the splash) that exists now, or none.
NotificationWindow* CurrentNotificationWindow();

// The command line an Application of the tests is made with; the first call also prepares
// the toolkit as the tests want it.
int& TestArgc();
char** TestArgv();

// A hive file of its own in a fresh temporary folder, through LEDGERIX_REGISTRY.
class TempHive {
  public:
    TempHive();
    ~TempHive();
    TempHive(const TempHive&) = delete;
    TempHive& operator=(const TempHive&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path hivePath() const { return folder_ / "registry.db"; }

    void SetLogPath(const std::string& path);
    void SetRubDay(std::int32_t value);
    void SetLastCountMinus(double value);
    void SetLastCountDate(double value);

  private:
    std::filesystem::path folder_;
    std::string savedRegistry_;
    bool hadRegistry_ = false;
};

// A fake platform, an application over it and no notification window left over from before.
class UiTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    fakes::FakePlatform platform;
    Application app{TestArgc(), TestArgv(), platform.services};
};

}  // namespace ledgerix::testing
