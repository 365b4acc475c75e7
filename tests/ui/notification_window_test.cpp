/*
 * Builds the notification window on a fake screen and checks its geometry, controls, window flags,
 * bar, panel and ways of closing. No notification cycle runs here, so a window stays hidden until
 * a test shows it. The screen size is set before CreateForm, because the window already has its
 * final geometry when that call returns.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "ui/application.h"
#include "ui/notification_window.h"
#include "ui_test_support.h"

namespace ledgerix::testing {
namespace {

using NotificationWindowTest = UiTest;

struct GeometryCase {
    int width, height;
    QRect expected;
};

TEST_F(NotificationWindowTest, CoversTheBottomThirdOfTheScreen) {
    // The height is a third of the screen rounded down, and the top is what remains above it: 320
    // / 3 gives 106 and a top of 214, 1081 / 3 gives 360 and a top of 721. The window thus ends
    // exactly at the screen's bottom edge.
    const GeometryCase cases[] = {
        {240, 320, QRect(0, 214, 240, 106)},
        {480, 640, QRect(0, 427, 480, 213)},
        {800, 480, QRect(0, 320, 800, 160)},
        {1920, 1081, QRect(0, 721, 1920, 360)},
    };
    for (const GeometryCase& c : cases) {
        platform.screen.width = c.width;
        platform.screen.height = c.height;
        NotificationWindow* window = nullptr;
        app.CreateForm(window);
        EXPECT_EQ(window->geometry(), c.expected) << c.width << " x " << c.height;
        window->show();
        EXPECT_EQ(window->geometry(), c.expected) << "shown, " << c.width << " x " << c.height;
        app.Destroy(window);
        EXPECT_EQ(CurrentNotificationWindow(), nullptr);
    }
}

TEST_F(NotificationWindowTest, CreationEmptiesTheCaption) {
    NotificationWindow laidOut(app);  // as built from the layout, before the creation handler
    EXPECT_EQ(laidOut.windowTitle(), QString::fromUtf8("Баланс"));

    NotificationWindow* window = nullptr;
    app.CreateForm(window);
    EXPECT_TRUE(window->windowTitle().isEmpty());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(NotificationWindowTest, ControlsStartAsLaidOut) {
    NotificationWindow* window = nullptr;
    app.CreateForm(window);
    NotificationWindow& f = *window;

    struct Label {
        AutoSizeLabel* label;
        const char* caption;
        QPoint at;
    };
    for (const Label& l : {Label{f.BalanceLabel, "Баланс:", {8, 16}},
                           Label{f.BalanceChangeInfoLabel, "Изменение баланса:", {8, 48}},
                           Label{f.DateLabel, "Дата действия платежа:", {8, 80}}}) {
        EXPECT_EQ(l.label->Caption(), l.caption);
        EXPECT_EQ(l.label->pos(), l.at) << l.caption;
        // Compared with the size hint, not with fixed numbers, because the text's size depends on
        // the font in use.
        EXPECT_EQ(l.label->size(), l.label->sizeHint()) << l.caption << " sizes itself to its text";
        // The window itself is hidden, so isVisible would be false for any control; isVisibleTo
        // tells whether the label would appear once the window is shown.
        EXPECT_TRUE(l.label->isVisibleTo(&f));
    }

    EXPECT_EQ(f.RubDayProgressBar->geometry(), QRect(8, 112, 464, 17));
    EXPECT_FALSE(f.RubDayProgressBar->isVisibleTo(&f));
    EXPECT_EQ(f.RubDayProgressBar->minimum(), 0);
    EXPECT_EQ(f.RubDayProgressBar->maximum(), 100);
    EXPECT_EQ(f.RubDayProgressBar->value(), 0);

    EXPECT_EQ(f.InfoPanel->geometry(), QRect(168, 136, 286, 166));
    EXPECT_FALSE(f.InfoPanel->isVisibleTo(&f));
    EXPECT_EQ(f.InfoPanel->Caption(), "");
    EXPECT_EQ(f.InfoPanel->frameShadow(), QFrame::Raised);

    // As a child of the panel the button shows only while the panel does, and its position counts
    // from the panel's corner.
    EXPECT_EQ(f.CloseButton->parentWidget(), f.InfoPanel);
    EXPECT_EQ(f.CloseButton->pos(), QPoint(6, 6));
    EXPECT_EQ(f.CloseButton->text(), QString::fromUtf8("Закрыть"));
    // Lower bounds, since a wide font may make the button grow to fit its text.
    EXPECT_GE(f.CloseButton->width(), 61);
    EXPECT_GE(f.CloseButton->height(), 23);
    EXPECT_GE(f.CloseButton->width(), f.CloseButton->sizeHint().width());
    EXPECT_TRUE(f.CloseButton->isVisibleTo(f.InfoPanel));

    EXPECT_EQ(f.StartInitTimer->interval(), 3000);
    EXPECT_FALSE(f.StartInitTimer->isActive());

    const QPixmap icon = f.windowIcon().pixmap(32, 32);
    ASSERT_FALSE(icon.isNull()) << "the program's icon";
    EXPECT_NE(icon.toImage().pixelColor(16, 16).alpha(), 0);
}

TEST_F(NotificationWindowTest, StaysOnTopWithoutFrameFocusOrTaskbarEntry) {
    NotificationWindow* window = nullptr;
    app.CreateForm(window);
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));
    // The type shares its bits with other window types, so it is compared whole and not tested as
    // a single flag.
    EXPECT_EQ(window->windowType(), Qt::Tool);
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(NotificationWindowTest, BarShowsAPositionOutsideItsRangeAsTheNearestEnd) {
    NotificationWindow* window = nullptr;
    app.CreateForm(window);
    // The 64-bit ends catch a position narrowed to int before it is limited: INT64_MAX would
    // usually turn into -1 and show 0, not 100.
    const std::pair<std::int64_t, int> cases[] = {
        {0, 0}, {76, 76}, {100, 100}, {101, 100}, {-1, 0}, {INT64_MAX, 100}, {INT64_MIN, 0},
    };
    for (const auto& [position, shown] : cases) {
        // QProgressBar ignores a value outside its range and keeps the old one. Starting from 50
        // makes that visible: without it, 101 would seem to pass on the 100 left by the case
        // before.
        window->RubDayProgressBar->SetPosition(50);
        window->RubDayProgressBar->SetPosition(position);
        EXPECT_EQ(window->RubDayProgressBar->value(), shown) << position;
    }
}

TEST_F(NotificationWindowTest, AlignedPanelFillsTheClientAreaInsideTheBorderAndFollowsIt) {
    platform.screen.width = 480;
    platform.screen.height = 640;
    NotificationWindow* window = nullptr;
    app.CreateForm(window);
    window->InfoPanel->FillParent();
    // The window is 480 by 213 here, and a border of 5 on each side leaves 470 by 203.
    EXPECT_EQ(window->InfoPanel->geometry(), QRect(5, 5, 470, 203));
    window->show();
    window->resize(240, 106);
    // No second FillParent call: the panel follows the resize by itself, to 240 - 10 by 106 - 10.
    EXPECT_EQ(window->InfoPanel->geometry(), QRect(5, 5, 230, 96));
}

TEST_F(NotificationWindowTest, TimerAndCloseButtonCloseTheWindow) {
    NotificationWindow* window = nullptr;
    app.CreateForm(window);
    // Calls the timer's handler directly, so the test doesn't wait out the interval.
    window->StartInitTimerTimer();
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(app.MainWindow(), window);  // closed, not destroyed
    app.Destroy(window);

    Application another(TestArgc(), TestArgv(), platform.services);
    another.CreateForm(window);
    // The button lies in the panel, which starts hidden, so both panel and window must be visible
    // before the click.
    window->InfoPanel->setVisible(true);
    window->InfoPanel->FillParent();
    window->show();
    QTest::mouseClick(window->CloseButton, Qt::LeftButton);
    EXPECT_TRUE(another.Terminated());
    EXPECT_FALSE(app.Terminated() && app.MainWindow() != nullptr)
        << "closed in its own application";
    another.Destroy(window);
}

}  // namespace
}  // namespace ledgerix::testing
