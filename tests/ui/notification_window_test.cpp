/*
 * Checks the notification window's placement, controls, flags and faces on Qt widgets, with a fake
 * platform supplying the screen size. The window takes its geometry from that screen when it is
 * built, so a test sets the size before the constructor runs. Tests other than the last build the
 * window directly; the last goes through X11NotificationSurface, which shows the window, reports
 * the close tap and destroys it. CurrentNotificationWindow() finds the live window and confirms
 * that none is left behind.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "core/notification_texts.h"
#include "core/version.h"
#include "ui/notification_window.h"
#include "ui/x11_notification_surface.h"
#include "ui_test_support.h"

namespace ledgerix::testing {
namespace {

using NotificationWindowTest = UiTest;

struct GeometryCase {
    int width, height;
    QRect expected;
};

// The height is a third rounded down and the top takes the remainder: 1081 / 3 gives 360, and 1081
// - 360 puts the top at 721.
TEST_F(NotificationWindowTest, CoversTheBottomThirdOfTheScreen) {
    const GeometryCase cases[] = {
        {240, 320, QRect(0, 214, 240, 106)},
        {480, 640, QRect(0, 427, 480, 213)},
        {800, 480, QRect(0, 320, 800, 160)},
        {1920, 1081, QRect(0, 721, 1920, 360)},
    };
    for (const GeometryCase& c : cases) {
        platform.screen.width = c.width;
        platform.screen.height = c.height;
        auto window = std::make_unique<NotificationWindow>(platform.services);
        EXPECT_EQ(window->geometry(), c.expected) << c.width << " x " << c.height;
        window->show();
        EXPECT_EQ(window->geometry(), c.expected) << "shown, " << c.width << " x " << c.height;
        // Destroyed before the next case, so each size meets a freshly built window and the lookup
        // is seen to forget the old one.
        window.reset();
        EXPECT_EQ(CurrentNotificationWindow(), nullptr);
    }
}

TEST_F(NotificationWindowTest, ANewWindowHasNoCaptionAndIsNotShownYet) {
    const NotificationWindow window(platform.services);
    EXPECT_TRUE(window.windowTitle().isEmpty());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(NotificationWindowTest, ControlsStartAsLaidOut) {
    NotificationWindow f(platform.services);

    struct Label {
        AutoSizeLabel* label;
        const char* caption;
        QPoint at;
    };
    for (const Label& l : {Label{f.balanceLabel(), "Баланс:", {8, 16}},
                           Label{f.changeLabel(), "Изменение баланса:", {8, 48}},
                           Label{f.dateLabel(), "Дата действия платежа:", {8, 80}}}) {
        EXPECT_EQ(l.label->Caption(), l.caption);
        EXPECT_EQ(l.label->pos(), l.at) << l.caption;
        EXPECT_EQ(l.label->size(), l.label->sizeHint()) << l.caption << " sizes itself to its text";
        // The window is never shown here, so isVisible() would be false for every control;
        // isVisibleTo() asks whether the control would appear once its parent does.
        EXPECT_TRUE(l.label->isVisibleTo(&f));
    }

    EXPECT_EQ(f.budgetBar()->geometry(), QRect(8, 112, 464, 17));
    EXPECT_FALSE(f.budgetBar()->isVisibleTo(&f));
    EXPECT_EQ(f.budgetBar()->minimum(), 0);
    EXPECT_EQ(f.budgetBar()->maximum(), 100);
    EXPECT_EQ(f.budgetBar()->value(), 0);

    EXPECT_EQ(f.infoPanel()->geometry(), QRect(168, 136, 286, 166));
    EXPECT_FALSE(f.infoPanel()->isVisibleTo(&f));
    EXPECT_EQ(f.infoPanel()->Caption(), "");
    EXPECT_EQ(f.infoPanel()->frameShadow(), QFrame::Raised);

    // As the panel's child the button is placed relative to the panel and disappears with it.
    EXPECT_EQ(f.closeButton()->parentWidget(), f.infoPanel());
    EXPECT_EQ(f.closeButton()->pos(), QPoint(6, 6));
    EXPECT_EQ(f.closeButton()->text(), QString::fromUtf8("Закрыть"));
    // Lower bounds, since the text's size depends on the font: the button may grow beyond 61 x 23
    // but must hold its caption.
    EXPECT_GE(f.closeButton()->width(), 61);
    EXPECT_GE(f.closeButton()->height(), 23);
    EXPECT_GE(f.closeButton()->width(), f.closeButton()->sizeHint().width());
    EXPECT_TRUE(f.closeButton()->isVisibleTo(f.infoPanel()));

    const QPixmap icon = f.windowIcon().pixmap(32, 32);
    ASSERT_FALSE(icon.isNull()) << "the program's icon";
    // (16, 16) is the middle of the 32 x 32 picture; a fully transparent icon is not null yet
    // would show nothing.
    EXPECT_NE(icon.toImage().pixelColor(16, 16).alpha(), 0);
}

TEST_F(NotificationWindowTest, StaysOnTopWithoutFrameFocusOrTaskbarEntry) {
    auto window = std::make_unique<NotificationWindow>(platform.services);
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_EQ(window->windowType(), Qt::Tool);
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(NotificationWindowTest, BarShowsAPositionOutsideItsRangeAsTheNearestEnd) {
    auto window = std::make_unique<NotificationWindow>(platform.services);
    const std::pair<std::int64_t, int> cases[] = {
        {0, 0}, {76, 76}, {100, 100}, {101, 100}, {-1, 0}, {INT64_MAX, 100}, {INT64_MIN, 0},
    };
    for (const auto& [position, shown] : cases) {
        // 50 is none of the expected results, so a SetPosition that ignored its argument would be
        // caught. The extremes catch narrowing before clamping: INT64_MAX cut to 32 bits is -1,
        // which would show 0 instead of 100.
        window->budgetBar()->SetPosition(50);
        window->budgetBar()->SetPosition(position);
        EXPECT_EQ(window->budgetBar()->value(), shown) << position;
    }
}

TEST_F(NotificationWindowTest, AlignedPanelFillsTheClientAreaInsideTheBorderAndFollowsIt) {
    platform.screen.width = 480;
    platform.screen.height = 640;
    auto window = std::make_unique<NotificationWindow>(platform.services);
    window->infoPanel()->FillParent();
    EXPECT_EQ(window->infoPanel()->geometry(), QRect(5, 5, 470, 203));
    window->show();
    // The border takes 5 pixels from each side, so 240 x 106 leaves 230 x 96. The window is shown
    // first because Qt holds back a hidden widget's resize event until it is shown.
    window->resize(240, 106);
    EXPECT_EQ(window->infoPanel()->geometry(), QRect(5, 5, 230, 96));
}

// Each face as the surface fills it: the splash's panel with "Закрыть" over the window; a
// change's lines and bar, its panel hidden; the warning's panel over all, without the button
// and the bar; and the change again after the warning, its panel back to the splash's text.
TEST_F(NotificationWindowTest, EachFaceShowsItsOwnControls) {
    platform.screen.width = 480;
    platform.screen.height = 640;
    NotificationModel model;
    model.balanceCaption = "Баланс: 87.5 руб";
    model.changeCaption = "Списано: 12.5 руб";
    model.dateCaption = "Дата действия платежа: 25.03.2011";
    model.barPosition = 76;
    const std::string splash = std::string("Tornvale Ledgerix ") + kVersion;
    const QRect filled(5, 5, 470, 203);
    using Kind = NotificationFace::Kind;
    // The caption is compared even when the panel is hidden: it is empty if no face has filled it,
    // and the splash's text once a change has replaced a warning.
    const struct {
        const char* what;
        std::vector<Kind> faces;  // filled in this order into one window
        bool panel;
        std::string caption;
        bool button;
        bool bar;
    } cases[] = {
        {"splash", {Kind::Splash}, true, splash, true, false},
        {"change", {Kind::Change}, false, "", false, true},
        {"warning", {Kind::Change, Kind::Warning}, true, kPaymentWarningText, false, false},
        {"after the warning",
         {Kind::Change, Kind::Warning, Kind::Change},
         false,
         splash,
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NotificationWindow window(platform.services);
        for (const Kind kind : c.faces) FillNotificationWindow(window, {kind, model});
        window.show();
        EXPECT_EQ(window.infoPanel()->isVisible(), c.panel);
        EXPECT_EQ(window.infoPanel()->Caption(), c.caption);
        if (c.panel) {
            EXPECT_EQ(window.infoPanel()->geometry(), filled);
        }
        EXPECT_EQ(window.closeButton()->isVisible(), c.button);
        EXPECT_EQ(window.budgetBar()->isVisible(), c.bar);
        // The splash's lines are not checked. Under a warning the lines and the bar's 76 must
        // still hold the model's values, although the panel covers them.
        if (c.faces.front() == Kind::Splash) continue;
        EXPECT_EQ(window.balanceLabel()->Caption(), model.balanceCaption);
        EXPECT_EQ(window.changeLabel()->Caption(), model.changeCaption);
        EXPECT_EQ(window.dateLabel()->Caption(), model.dateCaption);
        EXPECT_EQ(window.budgetBar()->value(), 76);
    }
}

// "Закрыть" on the surface's splash tells its handler once the click is over, and the handler
// may destroy the band then.
TEST_F(NotificationWindowTest, TheSplashsCloseButtonTellsTheSurfacesHandler) {
    X11NotificationSurface surface(platform.services);
    int tapped = 0;
    surface.SetCloseTapped([&] {
        ++tapped;
        surface.Destroy();
    });
    surface.Show({NotificationFace::Kind::Splash, {}});
    ASSERT_TRUE(surface.Shown());
    QTest::mouseClick(surface.Window()->closeButton(), Qt::LeftButton);
    // mouseClick() delivers press and release before it returns, so a zero here proves the call
    // was deferred; the processEvents() below lets it run. Destroying the band inside the click
    // would take the button away while its signal is still being delivered.
    EXPECT_EQ(tapped, 0) << "not from within the click's own signal";
    QCoreApplication::processEvents();
    EXPECT_EQ(tapped, 1);
    EXPECT_FALSE(surface.Shown());
    EXPECT_EQ(CurrentNotificationWindow(), nullptr);
}

}  // namespace
}  // namespace ledgerix::testing
