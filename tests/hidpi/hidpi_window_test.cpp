// The windows on a real X server (Xvfb) whose Xft.dpi the test chose (x11_dpi_session.sh):
// their geometry follows the screen's logical DPI as their fonts do. Run at 96 dpi it shows
// the windows as they always were; at 192 dpi (Xft.dpi, or QT_FONT_DPI over an Xft.dpi of
// 96) every control is at twice its place and size, the notification's rows keep their
// proportions and the settings window shows every text whole.
//   LEDGERIX_TEST_DPI: the DPI the session was given (a multiple of 96; of 48 for the
//   settings window alone).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/notification_texts.h"
#include "core/version.h"
#include "platform/qt/qt_screen.h"
#include "platform/services.h"
#include "registry/hive.h"
#include "settings_controls.h"
#include "ui/application.h"
#include "ui/notification_window.h"
#include "ui/settings_window.h"

inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
inline void PrintTo(const QPoint& p, std::ostream* out) {
    *out << p.x() << "," << p.y();
}
inline void PrintTo(const QSize& s, std::ostream* out) {
    *out << s.width() << "x" << s.height();
}

namespace ledgerix {
namespace {

struct ProcessEnded {
    int status;
};

// The program's services over the real display, as ProgramMain makes them.
struct Session {
    LinuxPlatform platform{LinuxPlatform::Locale::AsItIs};
    QtScreen screen;
    Services services;
    Application* application = nullptr;
};

Session& TheSession() {
    static Session session;
    return session;
}

int SessionDpi() {
    const char* given = std::getenv("LEDGERIX_TEST_DPI");
    return given != nullptr ? std::atoi(given) : 0;
}

class HiDpiWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(dpi_ > 0 && dpi_ % 48 == 0) << "LEDGERIX_TEST_DPI " << dpi_;
        app().SetEndProcessHook([](int status) { throw ProcessEnded{status}; });
    }
    static Application& app() { return *TheSession().application; }
    // A length of the 96-dpi design at the session's DPI (a multiple of 96 for the
    // notification's checks, of 48 for the settings window's).
    // notification's checks, of 48 for the settings window's), halves rounded up as the
    // windows round them.
    int Px(int px) const { return (px * dpi_ + 48) / 96; }
    QRect Rect(int left, int top, int width, int height) const {
        return {Px(left), Px(top), Px(left + width) - Px(left), Px(top + height) - Px(top)};
    }

    const int dpi_ = SessionDpi();
    const int k_ = dpi_ / 96;
};

TEST_F(HiDpiWindowTest, TheScreenReportsTheDpiTheFontsAreDrawnFor) {
    EXPECT_EQ(TheSession().screen.LogicalDpi(), dpi_);
    // The fonts follow the same DPI: a 9 pt font is 12 px at 96 dpi.
    QFont font = QApplication::font();
    font.setPointSize(9);
    EXPECT_EQ(QFontInfo(font).pixelSize(), 12 * k_);
}

TEST_F(HiDpiWindowTest, TheNotificationsControlsAreScaledAndItsRowsKeepTheirProportions) {
    const auto window = std::make_unique<NotificationWindow>(TheSession().services);
    NotificationWindow* form = window.get();
    form->balanceLabel()->SetCaption(BalanceLine(1234.5, kCurrencySuffix, ','));
    form->changeLabel()->SetCaption(BalanceChangeLine(-25.12, kCurrencySuffix, ','));
    form->dateLabel()->SetCaption(PaymentDateLine("25.12.2099"));
    form->budgetBar()->setVisible(true);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

    // Still the bottom third of the screen, whatever the DPI.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(form->geometry(),
              QRect(0, screen.height() - screen.height() / 3, screen.width(), screen.height() / 3));

    struct Control {
        const char* name;
        QWidget* widget;
        QRect at96;  // a label's size is its text's: only its place is compared
        bool sized;
    };
    const Control controls[] = {
        {"balance", form->balanceLabel(), QRect(8, 16, 0, 0), false},
        {"change", form->changeLabel(), QRect(8, 48, 0, 0), false},
        {"date", form->dateLabel(), QRect(8, 80, 0, 0), false},
        {"bar", form->budgetBar(), QRect(8, 112, 464, 17), true},
        {"panel", form->infoPanel(), QRect(168, 136, 286, 166), true},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        const QRect& d = c.at96;
        if (c.sized) {
            EXPECT_EQ(c.widget->geometry(), Rect(d.x(), d.y(), d.width(), d.height()));
        } else {
            EXPECT_EQ(c.widget->pos(), QPoint(Px(d.x()), Px(d.y())));
        }
    }
    // "Закрыть" in the panel's corner, at least its design size.
    EXPECT_EQ(form->closeButton()->pos(), QPoint(Px(6), Px(6)));
    EXPECT_GE(form->closeButton()->width(), Px(61));
    EXPECT_GE(form->closeButton()->height(), Px(23));
    EXPECT_LE(
        QFontMetrics(form->closeButton()->font()).horizontalAdvance(form->closeButton()->text()),
        form->closeButton()->width());

    // Each row of text has as much room around it as at 96 dpi, where a row is 32 px apart
    // from the next and its text at most 16 px high: the text is at most half the row.
    const std::vector<QWidget*> rows{form->balanceLabel(), form->changeLabel(), form->dateLabel(),
                                     form->budgetBar()};
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect row = rows[i]->geometry();
        const int pitch = rows[i + 1]->y() - row.y();
        EXPECT_EQ(pitch, Px(32));
        EXPECT_LE(2 * row.height(), pitch);
        EXPECT_LE(row.right(), form->width());
    }

    // The splash and the warning: the panel over the whole window inside the border.
    form->infoPanel()->setVisible(true);
    form->infoPanel()->FillParent();
    EXPECT_EQ(form->infoPanel()->geometry(), form->rect().adjusted(Px(5), Px(5), -Px(5), -Px(5)));
    EXPECT_EQ(form->infoPanel()->lineWidth(), Px(1));
}

// Every text of the window whole: inside its control, the control inside its parent.
void ExpectEveryTextWhole(const QWidget& window) {
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isHidden() || label->text().isEmpty() || label->window() != &window) continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()),
                  label->contentsRect().width());
        EXPECT_LE(QFontMetrics(label->font()).height(), label->contentsRect().height());
        EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry()));
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isHidden() || button->text().isEmpty() || button->window() != &window) {
            continue;
        }
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text()), button->width());
        EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry()));
    }
}

// The window inside the screen's area without panels, Save along its bottom edge and the
// status line above it, both in the window and outside what scrolls; every control at its
// place scaled, the added ones relative to the mirror's box.
TEST_F(HiDpiWindowTest, TheSettingsWindowFitsTheScreenIsScaledAndShowsEveryTextWhole) {
    SettingsWindow form(app(), registry::HivePath());
    form.Fill();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(form.frameGeometry()));
    if (const char* expected = std::getenv("LEDGERIX_TEST_AVAILABLE")) {
        // The session's _NET_WORKAREA, as Qt reads it.
        const QStringList parts = QString::fromLatin1(expected).split(u',');
        ASSERT_EQ(parts.size(), 4);
        EXPECT_EQ(available,
                  QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()));
    }
    const QPushButton* save = controls::SaveButton(form);
    EXPECT_EQ(save->parentWidget(), &form);
    EXPECT_EQ(save->geometry().bottom(), form.height() - 1);
    EXPECT_EQ(save->width(), form.width());
    const QLabel* status = controls::StatusLabel(form);
    EXPECT_EQ(status->parentWidget(), &form);
    EXPECT_TRUE(form.rect().contains(status->geometry()));
    EXPECT_LT(status->geometry().bottom(), save->y());

    struct Control {
        const char* name;
        QWidget* widget;
        QRect at96;
    };
    // The first controls from the content's corner.
    const Control sized[] = {
        {"path", controls::LogPathEdit(form), QRect(32, 48, 280, 23)},
        {"browse", controls::BrowseButton(form), QRect(328, 48, 120, 32)},
        {"history", controls::HistoryButton(form), QRect(328, 328, 120, 32)},
        {"budget", controls::RubDaySpinEdit(form), QRect(32, 200, 122, 72)},
    };
    for (const Control& c : sized) {
        SCOPED_TRACE(c.name);
        const QRect& d = c.at96;
        EXPECT_EQ(c.widget->geometry(), Rect(d.x(), d.y(), d.width(), d.height()));
    }
    const Control placed[] = {
        {"log file", controls::KAMLogFileLabel(form), QRect(8, 8, 0, 0)},
        {"warning", controls::WarningLabel(form), QRect(32, 112, 0, 0)},
        {"be warned", controls::BeWarnedLabel(form), QRect(176, 144, 0, 0)},
        {"per day", controls::RubPerDayLabel(form), QRect(176, 207, 0, 0)},
        {"zero", controls::ZeroIgnoreLabel(form), QRect(178, 231, 0, 0)},
        {"info 1", controls::InfoLabel1(form), QRect(32, 296, 0, 0)},
        {"version", controls::VersionLabel(form), QRect(32, 328, 0, 0)},
        {"info 2", controls::InfoLabel2(form), QRect(32, 360, 0, 0)},
    };
    for (const Control& c : placed) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.widget->pos(), QPoint(Px(c.at96.x()), Px(c.at96.y())));
    }
    // The added block: beside the first controls or under them.
    const QPoint added = controls::MirrorCheckBox(form)->pos() - QPoint(Px(32), Px(8));
    EXPECT_TRUE(added == QPoint(Px(470), 0) || added == QPoint(0, Px(392)))
        << added.x() << "," << added.y();
    const Control addedSized[] = {
        {"modem", controls::ModemCombo(form), QRect(136, 76, 312, 26)},
        {"check", controls::CheckButton(form), QRect(288, 141, 160, 32)},
    };
    for (const Control& c : addedSized) {
        SCOPED_TRACE(c.name);
        const QRect& d = c.at96;
        EXPECT_EQ(c.widget->geometry(),
                  Rect(d.x(), d.y(), d.width(), d.height()).translated(added));
    }
    EXPECT_EQ(controls::ModemSectionLabel(form)->pos(), added + QPoint(Px(8), Px(48)));

    ExpectEveryTextWhole(form);
}

}  // namespace
}  // namespace ledgerix

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ledgerix::Session& session = ledgerix::TheSession();
    session.services = session.platform.services();
    session.services.screen = &session.screen;
    ledgerix::Application application(argc, argv, session.services);
    session.application = &application;
    return RUN_ALL_TESTS();
}
