/*
 * Gives a UI test a hive and a toolkit state of its own. TempHive points LEDGERIX_REGISTRY at a
 * new folder and its setters store values there, so it must exist before the tested code looks for
 * its hive. UiTest makes its Application with TestArgc(), whose first call prepares Qt, and
 * deletes a notification window before and after the test body.
 */
#include "ui_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>

#include "store/store_key.h"
#include "ui/application.h"
#include "ui/notification_window.h"

namespace ledgerix::testing {

namespace {

// The offscreen platform has no window stack and says so whenever Qt raises a window that
// stays on top; that line says nothing about the program.
QtMessageHandler previousHandler = nullptr;

void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message == QLatin1String("This plugin does not support raise()")) return;
    if (previousHandler) {
        previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

// Each byte becomes one UTF-16 unit with no decoding, so the text must be ASCII.
std::u16string Widen(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

}  // namespace

NotificationWindow* CurrentNotificationWindow() {
    if (QApplication::instance() == nullptr) return nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* notification = qobject_cast<NotificationWindow*>(window)) return notification;
    }
    return nullptr;
}

int& TestArgc() {
    static int argc = 1;
    // The initializer runs on the first call alone: installed twice, QuietMessages would become
    // its own previousHandler and recurse. The scale must be set before QApplication is made.
    static const bool once = [] {
        previousHandler = qInstallMessageHandler(QuietMessages);
        // As on a scaled desktop: the program must lay out in device pixels all the same.
        setenv("QT_SCALE_FACTOR", "2", 1);
        return true;
    }();
    (void)once;
    return argc;
}

char** TestArgv() {
    // Static, since QApplication needs argc and argv to stay valid for its whole life.
    static char name[] = "ledgerix_ui_tests";
    static char* argv[] = {name, nullptr};
    return argv;
}

TempHive::TempHive() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ledgerix-ui-XXXXXX").string();
    // mkdtemp fills in the X's in the buffer itself, so pattern then holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    if (const char* old = std::getenv("LEDGERIX_REGISTRY")) {
        hadRegistry_ = true;
        savedRegistry_ = old;
    }
    setenv("LEDGERIX_REGISTRY", hivePath().c_str(), 1);
}

TempHive::~TempHive() {
    // The flag tells a variable that was set but empty from one that was not set at all.
    if (hadRegistry_) {
        setenv("LEDGERIX_REGISTRY", savedRegistry_.c_str(), 1);
    } else {
        unsetenv("LEDGERIX_REGISTRY");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void TempHive::SetLogPath(const std::string& path) {
    auto key = store::StoreKey::CreateAndOpen(store::AtHive(registry::HivePath()));
    // A failed ASSERT_TRUE leaves only this setter; the calling test is marked failed but runs on.
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(key->WriteText(store::kLogPath, Widen(path)));
}

void TempHive::SetRubDay(std::int32_t value) {
    auto key = store::StoreKey::CreateAndOpen(store::AtHive(registry::HivePath()));
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(key->WriteInt32(store::kRubDay, value));
}

void TempHive::SetLastCountMinus(double value) {
    auto key = store::StoreKey::CreateAndOpen(store::AtHive(registry::HivePath()));
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(key->WriteDouble(store::kLastCountMinus, value));
}

void TempHive::SetLastCountDate(double value) {
    auto key = store::StoreKey::CreateAndOpen(store::AtHive(registry::HivePath()));
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(key->WriteDouble(store::kLastCountDate, value));
}

void UiTest::SetUp() {
    delete CurrentNotificationWindow();
}

void UiTest::TearDown() {
    // Runs before the fixture's members are destroyed, so the window goes while app still exists.
    delete CurrentNotificationWindow();
}

}  // namespace ledgerix::testing
