// The history window over a seeded history, on the private X server: the bars and the balance
// where the figures put them (probed in the painted pixels), the periods, the tooltip, the
// CSV file, the line for a history that cannot be read, and a reading that arrives while the
// window is open.

#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <memory>
#include <set>

#include "core/axis_ticks.h"
#include "core/history_plot.h"
#include "core/history_view.h"
#include "history_test_env.h"
#include "hive_lock_holder.h"
#include "platform/fakes/fake_platform.h"
#include "raw_sqlite.h"
#include "scratch.h"
#include "ui/history_plot_widget.h"
#include "ui/history_window.h"

namespace ledgerix {
namespace {

using registry::HistoryDay;
using registry::HistoryRow;
using testing::Scratch;
using testing::UtcMs;

// Today: 20 March 2026, noon; a budget of 100 a day.
const std::int64_t kToday = DaysFromEpoch(2026, 3, 20);
// Serves both as the setting stored in the hive and as the figure the expected bar heights are
// worked out from, so the two cannot drift apart.
constexpr std::int32_t kBudget = 100;
// An upper limit, not a delay: the waits end as soon as their condition holds.
constexpr int kPatienceMs = 20'000;

// The sign of the change decides which total it goes to. Reading(3, 15, 9, 1250, -150) has debits
// of 150 and topups of 0, and a change of 0 would leave both at 0.
HistoryRow Reading(int month, int day, int hour, double balance, double change) {
    HistoryRow row;
    row.timeMs = UtcMs(2026, month, day, hour);
    row.day = DayKey(DaysFromEpoch(2026, month, day));
    row.balance = balance;
    row.change = change;
    row.debits = change < 0 ? -change : 0.0;
    row.topups = change > 0 ? change : 0.0;
    row.paymentDate = "25.12.2026";
    return row;
}

// The history the tests look at: a debit 40 days ago, a top-up and a debit 10 days ago, a day
// over the budget 5 days ago, nothing 3 days ago, then three days under it.
const std::vector<HistoryRow>& Seeded() {
    // Each balance is the one before it plus its own change: 930 + 500 = 1430, 1430 - 30 = 1400,
    // 1400 - 150 = 1250. Keep that chain when adding a row, and keep the debits in step with the
    // sums the tests expect: 320 for 30 days and 290 for 7.
    static const std::vector<HistoryRow> rows = {
        Reading(2, 8, 9, 930, -70),    Reading(3, 10, 8, 1430, 500), Reading(3, 10, 18, 1400, -30),
        Reading(3, 15, 9, 1250, -150), Reading(3, 18, 9, 1170, -80), Reading(3, 19, 9, 1150, -20),
        Reading(3, 20, 9, 1110, -40),
    };
    return rows;
}

// Gives each test its own hive and its own fake clock, locale and screen, put into the Services
// shared by the whole program. A test usually calls SeedAll, then Open, then compares pixels:
// Paint takes the picture, BarTop finds where a bar really begins, and ExpectedTop works out where
// it should begin. DaysWithBars repeats the scan over the whole period shown.
class HistoryWindowTest : public ::testing::Test {
  protected:
    HistoryWindowTest() {
        // Sets now to noon of kToday. The seeded dates are fixed, so with another day here they
        // would fall at other distances from today and the periods would hold other rows.
        clock_.Set(CalendarTime{2026, 3, 20, 12, 0, 0, 0});
        // A decimal comma, while the CSV test expects points in its amounts: the file must not
        // follow the locale.
        locale_.decimal = ',';
        screen_.width = 1920;
        screen_.height = 1080;
        Services& services = testing::TestServices();
        services.clock = &clock_;
        services.locale = &locale_;
        services.screen = &screen_;
    }

    // Must run before Open when the test expects a history at once. The ASSERT leaves only this
    // function on failure; the test that called it goes on.
    void SeedAll() {
        scratch_.SetDword(testing::kSettingsKey, "rubday", kBudget);
        ASSERT_TRUE(testing::SeedHistory(scratch_.HiveFile(), Seeded()));
    }

    // The window over the fixture's hive, or over another scratch's.
    std::unique_ptr<HistoryWindow> Open() { return Open(scratch_.HiveFile()); }
    // Returns only once the window is exposed, so the layout is done before a test measures or
    // paints it. The fixed size keeps the geometry the same from test to test. EXPECT is used
    // because ASSERT cannot leave a function that returns a value. The caller owns the window.
    std::unique_ptr<HistoryWindow> Open(const std::string& hive) {
        auto window = std::make_unique<HistoryWindow>(testing::TestApplication(), hive);
        window->Start();
        window->resize(900, 640);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // The plot as painted, and a pixel of it in the widget's own coordinates.
    struct Picture {
        QImage image;
        double ratio = 1.0;
        // The image is in device pixels while the plot's geometry is in widget units. At a ratio
        // of 2, At(10, 5) reads the image's pixel (20, 10).
        QColor At(double x, double y) const {
            return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
        }
    };
    // grab() renders the widget itself, so another window lying over it on the screen does not
    // change the picture. The picture is a copy: after the data change, paint again.
    static Picture Paint(const HistoryWindow& window) {
        const QPixmap pixmap = window.plot()->grab();
        return {pixmap.toImage(), pixmap.devicePixelRatio()};
    }

    // An exact match, so a blended pixel at a bar's edge does not count, nor do the gridlines or
    // the background.
    static bool IsBar(const QColor& colour) {
        return colour == HistoryPlot::kSpentColour || colour == HistoryPlot::kOverColour;
    }

    // The top of the bar painted in a day's column (scanning down from the area's top), or
    // none when the column has no bar.
    static std::optional<double> BarTop(const HistoryWindow& window, const Picture& picture,
                                        std::int64_t day, QColor* colour = nullptr) {
        const HistoryPlot& plot = *window.plot();
        const PlotRect bars = plot.BarArea();
        // Columns are numbered from the first day shown: in the 30 days ending today, today is
        // column 29. The middle of the bar keeps the scan away from its sides.
        const double x = DayBar(bars, plot.Data().dayCount, day - plot.Data().firstDay).Middle();
        // Starts one unit down, past the area's upper edge, and moves one device pixel at a time:
        // half a unit at a ratio of 2.
        for (double y = bars.top + 1; y < bars.Bottom(); y += 1.0 / picture.ratio) {
            const QColor found = picture.At(x, y);
            if (IsBar(found)) {
                // Written only when a bar is found; otherwise the caller's colour stays as it was.
                if (colour != nullptr) *colour = found;
                return y;
            }
        }
        return std::nullopt;
    }

    // Where the bar of `debits` should begin, from the figures alone.
    static double ExpectedTop(const HistoryWindow& window, double debits) {
        // The scale depends on the days the plot holds at the moment as well as on the budget, so
        // ask again after a period change or a new reading.
        const HistoryPlot& plot = *window.plot();
        return AmountY(plot.BarArea(), debits, 0.0, BarScaleTop(plot.Data().days, kBudget));
    }

    // The days whose columns show a bar.
    static std::set<std::int64_t> DaysWithBars(const HistoryWindow& window) {
        // One picture serves the whole scan, so the days are compared as of the same moment.
        const Picture picture = Paint(window);
        std::set<std::int64_t> days;
        const HistoryPlotData& data = window.plot()->Data();
        // The end is exclusive: 30 days from kToday - 29 finish with kToday itself.
        for (std::int64_t day = data.firstDay; day < data.firstDay + data.dayCount; ++day) {
            if (BarTop(window, picture, day)) days.insert(day);
        }
        return days;
    }

    // The shared Services hold the addresses of these fakes, so they must outlive the window. They
    // do when the window is a local of the test's body, which ends before the fixture is
    // destroyed.
    fakes::FakeClock clock_;
    fakes::FakeLocale locale_;
    fakes::FakeScreen screen_;
    Scratch scratch_;
};

TEST_F(HistoryWindowTest, BarsReachTheirFiguresInTheirColours) {
    SeedAll();
    const auto window = Open();
    EXPECT_EQ(window->windowTitle().toStdString(), "Ledgerix: История");
    EXPECT_FALSE(window->statusLabel()->isVisible());
    // Without a button pressed the window shows 30 days, today included, hence 29 and not 30 days
    // back.
    ASSERT_EQ(window->plot()->Data().firstDay, kToday - 29);
    ASSERT_EQ(window->plot()->Data().dayCount, 30);
    const Picture picture = Paint(*window);

    struct Case {
        std::int64_t day;
        double debits;  // 0: no bar at all
        QColor colour;
    } const cases[] = {
        {kToday - 5, 150, HistoryPlot::kOverColour},
        {kToday - 2, 80, HistoryPlot::kSpentColour},
        {kToday - 1, 20, HistoryPlot::kSpentColour},
        {kToday, 40, HistoryPlot::kSpentColour},
        {kToday - 10, 30, HistoryPlot::kSpentColour},
        {kToday - 3, 0, {}},
        {kToday - 20, 0, {}},
    };
    for (const Case& c : cases) {
        QColor colour;
        const std::optional<double> top = BarTop(*window, picture, c.day, &colour);
        // A day without spending must have no bar whatsoever, not one of zero height in some
        // colour. That covers both a day with no reading and one outside the seeded dates.
        if (c.debits == 0) {
            EXPECT_EQ(top, std::nullopt) << DayKey(c.day) << " has no spending";
            continue;
        }
        ASSERT_TRUE(top.has_value()) << DayKey(c.day) << " has no bar";
        // Allows for the painter's rounding and for the scan's step; the bar need not begin on the
        // exact fraction.
        EXPECT_NEAR(*top, ExpectedTop(*window, c.debits), 1.5) << DayKey(c.day);
        EXPECT_EQ(colour, c.colour) << DayKey(c.day);
    }
    // The over-budget bar stands above the budget's line, the others below it.
    EXPECT_LT(ExpectedTop(*window, 150), ExpectedTop(*window, kBudget));

    // The balance: the closing balance of a day is a dot in the balance's colour at its
    // height; the top-up's day is marked.
    const HistoryPlot& plot = *window->plot();
    const PlotRect balance = plot.BalanceArea();
    // The balance has its own scale, with a low end taken from the days shown, unlike the bars,
    // which start at 0.
    const BalanceScale scale = BalanceScaleOf(plot.Data().days);
    for (const auto& [day, closing] : {std::pair{kToday - 5, 1250.0}, {kToday, 1110.0}}) {
        const double x = DayColumn(balance, 30, day - plot.Data().firstDay).Middle();
        EXPECT_EQ(picture.At(x, AmountY(balance, closing, scale.low, scale.high)),
                  HistoryPlot::kBalanceColour)
            << DayKey(day);
    }
    // The period starts at kToday - 29, so kToday - 10 is column 19.
    const double topUpX = DayColumn(balance, 30, 19).Middle();  // 10 days ago
    // The probe is placed this far, plus one, above the area's bottom. With a font 18 high it is
    // 18 / 6 = 3, so the pixel read is 4 up; the minimum of 2 takes over for fonts lower than 12.
    const double dot = std::max(2.0, QFontMetricsF(plot.font()).height() / 6.0);
    EXPECT_EQ(picture.At(topUpX, balance.Bottom() - 1 - dot), HistoryPlot::kTopUpColour);
    // Column 22 is 13 March, a day without readings: the same height there must not have the
    // mark's colour, or the check before it would prove nothing.
    EXPECT_NE(picture.At(DayColumn(balance, 30, 22).Middle(), balance.Bottom() - 1 - dot),
              HistoryPlot::kTopUpColour);

    // 30 + 150 + 80 + 20 + 40 = 320. The debit of 70 made 40 days ago lies outside the period.
    EXPECT_NE(window->summaryLabel()->text().toStdString().find("Потрачено за период: 320 руб"),
              std::string::npos)
        << window->summaryLabel()->text().toStdString();
}

TEST_F(HistoryWindowTest, EachButtonsTextHasTheStylesMarginEitherSide) {
    SeedAll();
    const auto window = Open();
    const QStyle& style = *window->style();
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // Hidden buttons are passed over, since the layout gives them no width to judge.
        if (!button->isVisible()) continue;
        // Within the frame, the style's margin clear on each side of the text.
        const int side = style.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) +
                         style.pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const int text = button->fontMetrics().horizontalAdvance(button->text());
        // With a frame of 2 and a margin of 4, a text 50 wide would need a button of at least 50 +
        // 2 * 6 = 62.
        EXPECT_GE(button->width(), text + 2 * side) << button->text().toStdString();
    }
}

TEST_F(HistoryWindowTest, LightGridlinesCrossTheBarsAtTheirScalesSteps) {
    SeedAll();
    const auto window = Open();
    const HistoryPlot& plot = *window->plot();
    const Picture picture = Paint(*window);
    const PlotRect bars = plot.BarArea();
    const double line = QFontMetricsF(plot.font()).height();
    const double top = BarScaleTop(plot.Data().days, kBudget);
    // How many steps fit depends on the area's height and the font's line height, so the ticks are
    // worked out here and not written down.
    const std::vector<double> ticks = AmountTicks(0.0, top, MostAmountTicks(bars.height, line));
    // Two ticks may be skipped in the loop, 0 and the budget, so three are needed for at least one
    // line to be probed.
    ASSERT_GE(ticks.size(), 3u);
    const QColor base = plot.palette().color(QPalette::Base);
    // A Saturday without readings: no bar and no date's line down its column.
    const double x = DayColumn(bars, 30, 9).Middle();
    // Guards the probe's column: a bar there would hide the gridlines and the pixels read would be
    // the bar's.
    ASSERT_FALSE(BarTop(*window, picture, kToday - 20).has_value());
    for (const double tick : ticks) {
        if (tick <= 0.0 || tick == kBudget) continue;  // the frame, the budget's dashes
        // Rounded to a whole row, where the thin line is looked for; a fraction would be cut down
        // by At and could read the row above.
        const double y = std::round(AmountY(bars, tick, 0.0, top));
        const QColor grid = picture.At(x, y);
        EXPECT_NE(grid, base) << "no line at " << tick;
        EXPECT_GT(grid.lightness(), 160) << "the line at " << tick << " is not light";
        // Three units lower the background must be back, so a filled band or a thick line fails.
        EXPECT_EQ(picture.At(x, y + 3), base) << "more than a line at " << tick;
    }
}

TEST_F(HistoryWindowTest, APeriodButtonChangesTheDaysShown) {
    SeedAll();
    const auto window = Open();
    // These are the days with debits in the last 30. Ten days ago counts for its debit of 30, not
    // for the top-up, which has no bar.
    const std::set<std::int64_t> month = {kToday - 10, kToday - 5, kToday - 2, kToday - 1, kToday};
    EXPECT_EQ(DaysWithBars(*window), month);

    window->periodButton(0)->click();  // 7 days: ten days ago is gone
    EXPECT_EQ(window->plot()->Data().dayCount, 7);
    EXPECT_EQ(DaysWithBars(*window),
              (std::set<std::int64_t>{kToday - 5, kToday - 2, kToday - 1, kToday}));
    // The buttons exclude one another: pressing the first releases the second.
    EXPECT_TRUE(window->periodButton(0)->isChecked());
    EXPECT_FALSE(window->periodButton(1)->isChecked());
    // 150 + 80 + 20 + 40 = 290: the 30 spent ten days ago has left the sum along with its bar.
    EXPECT_NE(window->summaryLabel()->text().toStdString().find("Потрачено за период: 290 руб"),
              std::string::npos);

    window->periodButton(2)->click();  // 90 days: forty days ago is back
    std::set<std::int64_t> quarter = month;
    quarter.insert(kToday - 40);
    EXPECT_EQ(DaysWithBars(*window), quarter);

    window->periodButton(4)->click();  // everything: from the first day recorded
    // The whole history begins at its first reading, 40 days ago, so it shows the same bars as the
    // 90 days do but starts later.
    EXPECT_EQ(window->plot()->Data().firstDay, kToday - 40);
    EXPECT_EQ(DaysWithBars(*window), quarter);
}

TEST_F(HistoryWindowTest, HoveringADayShowsItsFigures) {
    SeedAll();
    const auto window = Open();
    HistoryPlot& plot = *window->plot();
    const PlotRect bars = plot.BarArea();
    // Sends the tooltip event straight to the plot, so the test does not wait for the hover delay
    // or move the real pointer. The point is 3 units above the area's bottom, inside the day's
    // column even where there is no bar.
    const auto tipAt = [&](std::int64_t day) {
        const QPoint at(static_cast<int>(DayColumn(bars, 30, day - (kToday - 29)).Middle()),
                        static_cast<int>(bars.Bottom() - 3));
        QHelpEvent help(QEvent::ToolTip, at, plot.mapToGlobal(at));
        QApplication::sendEvent(&plot, &help);
        return QToolTip::text().toStdString();
    };
    EXPECT_EQ(tipAt(kToday - 5),
              "15.03.2026\nПотрачено: 150 руб (больше бюджета 100 руб)\nПополнено: 0 руб\n"
              "Баланс на конец дня: 1250 руб");
    // Two readings fall on this day. Their debits and top-ups are added up, and the balance is
    // that of the later one, 1400 and not 1430.
    EXPECT_EQ(tipAt(kToday - 10),
              "10.03.2026\nПотрачено: 30 руб\nПополнено: 500 руб\nБаланс на конец дня: 1400 руб");
    // A day without readings says so and shows no zeros, which would look like a day with nothing
    // spent.
    EXPECT_EQ(tipAt(kToday - 3), "17.03.2026\nпоказаний нет");
    QToolTip::hideText();
}

// Presses "Сохранить CSV…" and answers Qt's dialog with `path`.
void SaveCsv(HistoryWindow& window, const std::string& path) {
    bool answered = false;
    // Queued before the click, because it has to run inside the dialog's event loop while click()
    // is still in progress. The flag is read right after the click, with no further events handled
    // in between.
    QTimer::singleShot(0, &window, [&] {
        QFileDialog* dialog = window.csvSaveDialog();
        answered = dialog->isVisible();
        // The name Qt gives the file name field of its own dialog; a system dialog would have no
        // such child.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(path));
        // accept() is protected in QFileDialog and public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    window.saveCsvButton()->click();
    EXPECT_TRUE(answered) << "the file dialog was not shown";
}

TEST_F(HistoryWindowTest, SaveCsvWritesThePeriodsRowsExactly) {
    SeedAll();
    const auto window = Open();
    // Seven days reach back to 14 March, so the rows of 8 and 10 March must be left out and four
    // remain.
    window->periodButton(0)->click();
    const std::string path = scratch_.Root() + "/week.csv";
    SaveCsv(*window, path);
    EXPECT_EQ(testing::ReadFile(path),
              "time,date,balance,change,debits,topups,payment_date\r\n"
              "2026-03-15T09:00:00.000Z,2026-03-15,1250.00,-150.00,150.00,0.00,25.12.2026\r\n"
              "2026-03-18T09:00:00.000Z,2026-03-18,1170.00,-80.00,80.00,0.00,25.12.2026\r\n"
              "2026-03-19T09:00:00.000Z,2026-03-19,1150.00,-20.00,20.00,0.00,25.12.2026\r\n"
              "2026-03-20T09:00:00.000Z,2026-03-20,1110.00,-40.00,40.00,0.00,25.12.2026\r\n");
    EXPECT_EQ(window->csvLabel()->text().toStdString(), "CSV сохранён: " + path);
}

TEST_F(HistoryWindowTest, ASaveThatFailsLeavesNoFileAndSaysWhy) {
    SeedAll();
    const auto window = Open();
    // Done after the window has read the history: the plot is already filled, and the save has to
    // find out for itself that the hive can no longer be read.
    ASSERT_TRUE(testing::RawExec(scratch_.HiveFile(), "UPDATE history_format SET version = 2"));
    const std::string path = scratch_.Root() + "/newer.csv";
    SaveCsv(*window, path);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    EXPECT_EQ(window->csvLabel()->text().toStdString(),
              "CSV не сохранён: историю нельзя прочитать.");
    // Nothing else was left beside it either (no temporary file).
    EXPECT_EQ(QDir(QString::fromStdString(scratch_.Root()))
                  .entryList(QDir::Files | QDir::Hidden)
                  .filter(QStringLiteral("csv")),
              QStringList());
}

TEST_F(HistoryWindowTest, AHistoryThatCannotBeReadIsOneLineAndTheWindowOpens) {
    struct Case {
        const char* name;
        std::function<void(Scratch&)> make;
        const char* line;
    } const cases[] = {
        {"no hive", [](Scratch&) {},
         "Истории пока нет: служба ещё не записала ни одного показания."},
        {"a hive without history",
         [](Scratch& s) { s.SetDword(testing::kSettingsKey, "rubday", 5); },
         "Истории пока нет: служба ещё не записала ни одного показания."},
        {"a newer history",
         [](Scratch& s) {
             ASSERT_TRUE(testing::SeedHistory(s.HiveFile(), Seeded()));
             ASSERT_TRUE(testing::RawExec(s.HiveFile(), "UPDATE history_format SET version = 7"));
         },
         "История записана более новой версией Ledgerix: эта версия её не показывает."},
        {"a damaged history",
         [](Scratch& s) {
             ASSERT_TRUE(testing::SeedHistory(s.HiveFile(), Seeded()));
             ASSERT_TRUE(testing::RawExec(s.HiveFile(), "DROP TABLE history_mark"));
         },
         "История повреждена: показать её нельзя."},
        {"a corrupt page of the index over the days",
         [](Scratch& s) {
             ASSERT_TRUE(testing::SeedHistory(s.HiveFile(), Seeded()));
             ASSERT_TRUE(testing::CorruptRootPage(s.HiveFile(), "history_by_day"));
         },
         "История повреждена: показать её нельзя."},
        {"a file that is no hive", [](Scratch& s) { s.WriteFile("registry.db", "not a hive"); },
         "История не читается: файл хранилища недоступен или повреждён."},
    };
    for (const Case& c : cases) {
        // A hive of its own for each case, apart from the fixture's, so one case's damage does not
        // reach the next.
        Scratch scratch;
        c.make(scratch);
        const auto window = Open(scratch.HiveFile());
        EXPECT_TRUE(window->isVisible()) << c.name;
        EXPECT_TRUE(window->statusLabel()->isVisible()) << c.name;
        EXPECT_EQ(window->statusLabel()->text().toStdString(), c.line) << c.name;
        // Neither leftover days nor a part of the history may be shown under the line, while the
        // plot keeps its 30 empty columns.
        EXPECT_TRUE(window->plot()->Data().days.empty()) << c.name;
        EXPECT_EQ(window->plot()->Data().dayCount, 30) << c.name;
    }
}

TEST_F(HistoryWindowTest, AReadingTakenWhileOpenAppearsWithoutReopening) {
    SeedAll();
    const auto window = Open();
    // The day must be without a bar first; otherwise the wait below would end at once and prove
    // nothing.
    ASSERT_FALSE(DaysWithBars(*window).count(kToday - 3));
    HistoryRow late = Reading(3, 20, 11, 1050, -60);
    HistoryRow back = Reading(3, 17, 10, 1040, -10);  // the clock set back meanwhile
    // Both rows are committed in one transaction, so once the bar of 17 March is seen, today's
    // larger total has been stored as well. The second row has an earlier time than the first and
    // still must land on its own day.
    ASSERT_TRUE(testing::SeedHistory(scratch_.HiveFile(), {late, back}));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return DaysWithBars(*window).count(kToday - 3) == 1; }, kPatienceMs));
    QColor colour;
    // Painted anew, since the new readings may have changed the bars and the scale.
    const std::optional<double> top = BarTop(*window, Paint(*window), kToday, &colour);
    ASSERT_TRUE(top.has_value());
    EXPECT_NEAR(*top, ExpectedTop(*window, 100), 1.5);  // 40 + 60: at the budget, not over
    // The over-budget colour is for spending above the budget; exactly 100 of 100 keeps the
    // ordinary one.
    EXPECT_EQ(colour, HistoryPlot::kSpentColour);
}

TEST_F(HistoryWindowTest, ABusyHiveIsWaitedForOnTheTimerNotInTheWindow) {
    SeedAll();
    // Taken after the seeding, which needs to write, and before the window opens, so its first
    // look meets the lock.
    testing::LockHolder holder(scratch_.HiveFile());
    ASSERT_TRUE(holder.held());
    const auto window = Open();
    EXPECT_TRUE(window->statusLabel()->isVisible());
    EXPECT_EQ(window->statusLabel()->text().toStdString(),
              "История занята другой программой; окно покажет её, как только она освободится.");
    EXPECT_TRUE(window->plot()->Data().days.empty());
    // Nothing tells the window about the release. The wait that follows only runs the event loop,
    // so the history must appear through the window's own repeated look.
    holder.Release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->plot()->Data().days.empty(); }, kPatienceMs));
    // The line about the busy hive must go once the history is shown.
    EXPECT_FALSE(window->statusLabel()->isVisible());
}

}  // namespace
}  // namespace ledgerix
