/*
 * Paints the day history as two stacked charts from one stored copy of the data and answers
 * tooltips from the same copy. SetData clamps the day count and builds a table from column to
 * record; painting and tips look days up through it, so a day without readings is simply a gap.
 * The geometry is not kept but worked out from font, style and size whenever it is asked for, so
 * painting and hit testing agree after a resize. Painting goes from back to front on one painter:
 * background, grid, frames, balance, bars.
 */
#include "ui/history_plot_widget.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QStyle>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "core/amount_format.h"
#include "core/axis_ticks.h"
#include "core/history_view.h"
#include "ui/first_frame.h"

namespace ledgerix {

namespace {

// The most days one plot lays out (a history older than this shows its last ones).
constexpr std::int64_t kMostDays = 40'000;

QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

HistoryPlot::HistoryPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HistoryPlot"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HistoryPlot::SetData(HistoryPlotData data) {
    data_ = std::move(data);
    // Must come before Reindex, which sizes its table by this count. A negative count becomes 0,
    // and then just the background, titles and frames are painted.
    data_.dayCount = std::clamp<std::int64_t>(data_.dayCount, 0, kMostDays);
    Reindex();
    update();
}

// Fills the table from column to position in data_.days. With firstDay 100 and dayCount 3, a
// record for day 102 goes to slot 2, while one for 103 is left out. Of two records for the same
// day the later one wins. The slots are positions in data_.days, so they have to be rebuilt
// whenever that vector changes.
void HistoryPlot::Reindex() {
    slots_.assign(static_cast<std::size_t>(data_.dayCount), -1);
    for (std::size_t i = 0; i < data_.days.size(); ++i) {
        const std::optional<std::int64_t> day = DayNumber(data_.days[i].day);
        if (!day) continue;
        const std::int64_t index = *day - data_.firstDay;
        if (index >= 0 && index < data_.dayCount) {
            slots_[static_cast<std::size_t>(index)] = static_cast<int>(i);
        }
    }
}

// Null both for a column out of range and for a day without readings, so callers need one test for
// the two. The pointer leads into data_.days and is good until the next SetData.
const registry::HistoryDay* HistoryPlot::DayOf(std::int64_t index) const {
    if (index < 0 || index >= static_cast<std::int64_t>(slots_.size())) return nullptr;
    const int slot = slots_[static_cast<std::size_t>(index)];
    return slot < 0 ? nullptr : &data_.days[static_cast<std::size_t>(slot)];
}

// The titles, the areas and the dates by core/history_plot's layout, a gap of the style's
// spacing between a title and its frame. The left margin holds the scale's figures.
PlotLayout HistoryPlot::Layout() const {
    const QFontMetricsF metrics(font());
    const double left =
        metrics.horizontalAdvance(QStringLiteral("-00000,00")) + 2 * metrics.averageCharWidth();
    const double right = 2 * metrics.averageCharWidth();
    // A style may answer -1 here, meaning that its spacing depends on the kinds of widget that
    // meet; layoutSpacing is then asked about a label above a frame. If that gives nothing either,
    // a third of the text height serves.
    int gap = style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, this);
    if (gap <= 0)
        gap = style()->layoutSpacing(QSizePolicy::Label, QSizePolicy::Frame, Qt::Vertical);
    if (gap <= 0) gap = static_cast<int>(metrics.height() / 3);
    return LayOutPlot(width(), height(), metrics.height(), gap, left, right);
}

PlotRect HistoryPlot::BalanceArea() const {
    return Layout().balance;
}

PlotRect HistoryPlot::BarArea() const {
    return Layout().bars;
}

// A column out of range gives an empty text. A day within it but without readings still goes to
// DayTipText, with a null record.
QString HistoryPlot::DayTip(std::int64_t index) const {
    if (index < 0 || index >= data_.dayCount) return {};
    return Utf8(DayTipText(data_.firstDay + index, DayOf(index), data_.rubDay, data_.decimal));
}

// Counted in characters and lines, so the size follows the font: characters 8 pixels wide and
// lines of 16 give 880 by 480.
QSize HistoryPlot::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 110, metrics.height() * 30};
}

QSize HistoryPlot::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 40, metrics.height() * 14};
}

bool HistoryPlot::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const PlotRect balance = BalanceArea();
    const PlotRect bars = BarArea();
    // The column comes from the bars' area alone, though the height test below runs from the top
    // of the balance to the foot of the bars: the charts share their columns, and the strip
    // between them answers too.
    const std::optional<std::int64_t> index = DayAt(bars, data_.dayCount, help->pos().x());
    if (index && help->pos().y() >= balance.top && help->pos().y() <= bars.Bottom()) {
        QToolTip::showText(help->globalPos(), DayTip(*index), this);
    } else {
        QToolTip::hideText();
        // An ignored tooltip event is offered by Qt to the parent widget, even though true is
        // returned.
        event->ignore();
    }
    return true;
}

// What every part of the painting needs: the painter, a line of text, the palette's ink.
struct HistoryPlot::Ink {
    // Held by reference, so an Ink must not outlive the painter made in paintEvent. Pen, brush and
    // render hints left by one part carry over to the next, which is why the parts set their own.
    QPainter& painter;
    QFontMetricsF metrics;
    double line;
    QColor text;
};

void HistoryPlot::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QFontMetricsF metrics(font());
    Ink ink{painter, metrics, metrics.height(), palette().color(QPalette::WindowText)};
    painter.fillRect(rect(), palette().color(QPalette::Base));
    // Skipped without days, as PaintGrid divides the width by their number.
    if (data_.dayCount > 0) PaintGrid(ink);
    PaintFrames(ink);
    if (data_.dayCount > 0) {
        PaintBalance(ink);
        PaintBars(ink);
    }
    if (firstFrame_ != nullptr) firstFrame_->Painted();
}

void HistoryPlot::PaintFrames(Ink& ink) const {
    const PlotLayout layout = Layout();
    QPainter& painter = ink.painter;
    painter.setPen(ink.text);
    painter.drawText(
        QRectF(layout.balance.left, layout.balanceTitle, layout.balance.width, ink.line),
        Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("Баланс на конец дня, руб"));
    painter.drawText(QRectF(layout.bars.left, layout.barsTitle, layout.bars.width, ink.line),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("Траты за день, руб"));
    painter.setPen(palette().color(QPalette::Mid));
    for (const PlotRect& area : {layout.balance, layout.bars}) {
        painter.drawRect(QRectF(area.left, area.top, area.width, area.height));
    }
}

// The box is one text line high with its middle on `y`: for y = 200 and a line of 16 it runs from
// 192 to 208. The pen is left in the text's colour, so a caller that goes on to draw lines must
// set its own again.
void HistoryPlot::PaintAmountLabel(Ink& ink, const PlotRect& area, double amount, double y) const {
    ink.painter.setPen(ink.text);
    ink.painter.drawText(
        QRectF(0, y - ink.line / 2, area.left - ink.metrics.averageCharWidth(), ink.line),
        Qt::AlignRight | Qt::AlignVCenter, Utf8(FormatAmount(amount, data_.decimal)));
}

// Light lines across both areas at the scales' round amounts, with their figures, and down
// both at the dates marked under the bars; beneath everything else.
void HistoryPlot::PaintGrid(Ink& ink) const {
    const PlotLayout layout = Layout();
    QPainter& painter = ink.painter;
    // Without smoothing and with the coordinates rounded below, a line one pixel wide stays sharp
    // instead of spreading over two.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QColor grid = palette().color(QPalette::Base);
    const QColor text = ink.text;
    const double share = 0.12;  // of the text's colour over the background: light
    // Each channel goes 12% of the way from background to text: black on white gives 0.88, white
    // on black 0.12, so the lines stay faint in light and dark palettes alike.
    grid.setRgbF(grid.redF() + (text.redF() - grid.redF()) * share,
                 grid.greenF() + (text.greenF() - grid.greenF()) * share,
                 grid.blueF() + (text.blueF() - grid.blueF()) * share);
    const QPen gridPen(grid, 1);
    const auto most = [&](const PlotRect& area) { return MostAmountTicks(area.height, ink.line); };
    // Lines and figures are given apart, since an amount can keep its line where its figure has to
    // give way.
    const auto across = [&](const PlotRect& area, double low, double high,
                            const std::vector<double>& ticks, const std::vector<double>& figures) {
        for (const double tick : ticks) {
            const double y = std::round(AmountY(area, tick, low, high));
            painter.setPen(gridPen);
            painter.drawLine(QPointF(area.left, y), QPointF(area.Right(), y));
        }
        for (const double tick : figures) {
            PaintAmountLabel(ink, area, tick, AmountY(area, tick, low, high));
        }
    };

    const BalanceScale scale = BalanceScaleOf(data_.days);
    // Without records there is no balance to mark. The bars' scale below is still drawn, since the
    // budget has a part in it.
    if (!data_.days.empty()) {
        const std::vector<double> ticks = AmountTicks(scale.low, scale.high, most(layout.balance));
        across(layout.balance, scale.low, scale.high, ticks, ticks);
    }
    const double top = BarScaleTop(data_.days, data_.rubDay);
    const std::vector<double> barTicks = AmountTicks(0.0, top, most(layout.bars));
    // The budget's own figure stands beside its line: the scale's give it room.
    const std::vector<double> figures =
        data_.rubDay > 0 ? TicksClearOf(barTicks, data_.rubDay,
                                        ink.line * top / std::max(1.0, layout.bars.height))
                         : barTicks;
    // All the round amounts keep their lines; figures alone make room for the budget's. The room
    // asked for is one text line turned into an amount: a line of 16 in an area 200 high with a
    // top of 1000 is 80. The height counts as at least 1, so a squashed widget does not divide by
    // zero.
    across(layout.bars, 0.0, top, barTicks, figures);

    // Chosen from the pixels a day gets and the widths of the labels: 800 pixels over 400 days
    // leave 2 for each.
    const DateStep step = DateStepFor(layout.bars.width / static_cast<double>(data_.dayCount),
                                      DateWidths(ink.metrics));
    const std::vector<std::int64_t> days = DateTicks(data_.firstDay, data_.dayCount, step);
    for (std::size_t i = 0; i < days.size(); ++i) {
        const std::int64_t index = days[i] - data_.firstDay;
        const double x = std::round(DayColumn(layout.bars, data_.dayCount, index).Middle());
        painter.setPen(gridPen);
        for (const PlotRect& area : {layout.balance, layout.bars}) {
            painter.drawLine(QPointF(x, area.top), QPointF(x, area.Bottom()));
        }
        // True for the first mark, the form that DateWidths measures as month with year.
        const QString figure = Utf8(DateTickText(days[i], step, i == 0));
        const double half = ink.metrics.horizontalAdvance(figure) / 2.0 + 1.0;
        // Keeps the figure inside the widget: at x = 590 with a half width of 20 in a widget 600
        // wide, the left edge moves from 570 to 560. The inner max keeps the upper bound from
        // falling below the lower one, which std::clamp does not allow.
        const double left = std::clamp(x - half, 0.0, std::max(0.0, width() - 2.0 * half));
        painter.setPen(ink.text);
        painter.drawText(QRectF(left, layout.dates, 2.0 * half, ink.line), Qt::AlignCenter, figure);
    }
}

// Month names differ in width, so all twelve are tried and the widest counts; the step then does
// not depend on which months happen to be in view.
DateLabelWidths HistoryPlot::DateWidths(const QFontMetricsF& metrics) {
    DateLabelWidths widths;
    widths.day = metrics.horizontalAdvance(QStringLiteral("00.00"));
    widths.year = metrics.horizontalAdvance(QStringLiteral("0000"));
    for (int month = 1; month <= 12; ++month) {
        const std::int64_t first = DaysFromEpoch(2000, month, 1);
        widths.month = std::max(
            widths.month,
            metrics.horizontalAdvance(Utf8(DateTickText(first, {DateUnit::Month, 1}, false))));
        widths.monthYear = std::max(
            widths.monthYear,
            metrics.horizontalAdvance(Utf8(DateTickText(first, {DateUnit::Month, 1}, true))));
    }
    widths.gap = 2 * metrics.averageCharWidth();
    return widths;
}

// A stroke from the day's lowest to its highest, the line through the days' closing
// balances, and a mark under the days with a top-up.
void HistoryPlot::PaintBalance(Ink& ink) const {
    const PlotRect balance = BalanceArea();
    const BalanceScale scale = BalanceScaleOf(data_.days);
    const auto y = [&](double amount) { return AmountY(balance, amount, scale.low, scale.high); };
    QPainter& painter = ink.painter;
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Strokes, dots and marks grow with the font: a line of 18 gives 3, and so a top-up mark 9
    // wide and 7.5 high.
    const double dot = std::max(2.0, ink.line / 6.0);
    QPolygonF closing;
    QColor range = kBalanceColour;
    range.setAlpha(110);
    for (std::int64_t i = 0; i < data_.dayCount; ++i) {
        const registry::HistoryDay* day = DayOf(i);
        // A day without readings adds no point, so the closing line runs straight from the day
        // before the gap to the day after it.
        if (day == nullptr) continue;
        const double x = DayColumn(balance, data_.dayCount, i).Middle();
        painter.setPen(QPen(range, std::max(1.0, dot)));
        painter.drawLine(QPointF(x, y(day->minBalance)), QPointF(x, y(day->maxBalance)));
        closing << QPointF(x, y(day->endBalance));
        if (day->topups > 0.0) {
            QPolygonF mark;
            const double bottom = balance.Bottom() - 1;
            mark << QPointF(x, bottom - 2.5 * dot) << QPointF(x - 1.5 * dot, bottom)
                 << QPointF(x + 1.5 * dot, bottom);
            painter.setPen(Qt::NoPen);
            painter.setBrush(kTopUpColour);
            painter.drawPolygon(mark);
        }
    }
    // Drawn after the loop, so that the line and its dots lie over the strokes and marks of all
    // the days.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kBalanceColour, std::max(1.5, ink.line / 10.0)));
    painter.drawPolyline(closing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBalanceColour);
    for (const QPointF& point : closing) painter.drawEllipse(point, dot, dot);
    painter.setBrush(Qt::NoBrush);
}

// Each bar in its column from the day's debits down to nothing, crisp; the budget dashed
// across.
void HistoryPlot::PaintBars(Ink& ink) const {
    const PlotRect bars = BarArea();
    QPainter& painter = ink.painter;
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The same top as in PaintGrid, from the same arguments: were they to differ, the bars would
    // no longer match the amounts beside them.
    const double top = BarScaleTop(data_.days, data_.rubDay);
    const auto y = [&](double amount) { return AmountY(bars, amount, 0.0, top); };
    for (std::int64_t i = 0; i < data_.dayCount; ++i) {
        const registry::HistoryDay* day = DayOf(i);
        if (day == nullptr || day->debits <= 0.0) continue;
        const PlotSpan bar = DayBar(bars, data_.dayCount, i);
        const double at = y(day->debits);
        painter.fillRect(QRectF(bar.left, at, bar.right - bar.left, bars.Bottom() - at),
                         OverBudget(day->debits, data_.rubDay) ? kOverColour : kSpentColour);
    }
    // After the bars, so that the dashes stay visible across them.
    if (data_.rubDay > 0) {
        painter.setPen(QPen(kBudgetColour, 1, Qt::DashLine));
        painter.drawLine(QPointF(bars.left, y(data_.rubDay)),
                         QPointF(bars.Right(), y(data_.rubDay)));
        PaintAmountLabel(ink, bars, data_.rubDay, y(data_.rubDay));
    }
}

}  // namespace ledgerix
