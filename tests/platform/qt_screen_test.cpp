/*
 * Compares the size QtScreen reports with the 480 by 640 fallback when no application exists, and
 * with the primary screen once a QGuiApplication is alive.
 */
#include "platform/qt/qt_screen.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>

#include "platform/screen.h"

namespace ledgerix {
namespace {

TEST(QtScreen, WithoutAnApplicationReportsTheFallback) {
    if (QCoreApplication::instance() != nullptr) GTEST_SKIP() << "an application exists";
    const QtScreen screen;
    EXPECT_EQ(screen.Width(), 480);
    EXPECT_EQ(screen.Height(), 640);
}

TEST(QtScreen, MatchesThePrimaryScreen) {
    int argc = 1;
    char name[] = "ledgerix_qt_screen_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    // Qt gives the geometry in device-independent pixels, so it is scaled to physical ones: 1280
    // by 720 at a ratio of 1.5 becomes 1920 by 1080.
    const QSize size = primary->geometry().size() * primary->devicePixelRatio();

    const QtScreen screen;
    EXPECT_EQ(screen.Width(), size.width());
    EXPECT_EQ(screen.Height(), size.height());
    EXPECT_GT(screen.Width(), 0);
}

}  // namespace
}  // namespace ledgerix

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
