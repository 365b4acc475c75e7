/*
 * Lays out and paints the history from one stored set of data, and answers tooltips from the same
 * set. SetData replaces the data and rebuilds a table from columns to readings; painting and tips
 * look days up through that table. The two plot areas are worked out anew from the font and the
 * widget's size on each use, so what is drawn and what the mouse hits agree without cached
 * geometry.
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
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "core/amount_format.h"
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
    // A negative count becomes 0, since Reindex casts it to an unsigned size.
    data_.dayCount = std::clamp<std::int64_t>(data_.dayCount, 0, kMostDays);
    Reindex();
    update();
}

// Must follow each change of `data_`, because the slots are indexes into `data_.days`. With
// firstDay 100, dayCount 3 and readings for days 100 and 102, `slots_` becomes 0, -1, 1. Days
// outside the range or with an unreadable date are left out; if a day occurs twice, the later
// entry wins.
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

// Null means either a column outside the plot or a day without readings. The pointer goes into
// `data_.days`, so it holds until the next SetData.
const registry::HistoryDay* HistoryPlot::DayOf(std::int64_t index) const {
    if (index < 0 || index >= static_cast<std::int64_t>(slots_.size())) return nullptr;
    const int slot = slots_[static_cast<std::size_t>(index)];
    return slot < 0 ? nullptr : &data_.days[static_cast<std::size_t>(slot)];
}

// Captions above both parts and the dates under the bars take a line of text each; the rest
// is shared out equally. The left margin holds the scale's figures.
PlotRect HistoryPlot::BalanceArea() const {
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    const double left =
        metrics.horizontalAdvance(QStringLiteral("-00000,00")) + 2 * metrics.averageCharWidth();
    const double right = 2 * metrics.averageCharWidth();
    // The 4.5 lines are one above, two between the parts and 1.5 below. With a line of 20 and a
    // height of 490, 400 is left: the balance takes 20 to 220 and the bars 260 to 460. A widget
    // too small for the text gets empty areas, not negative ones.
    const double usable = std::max(0.0, height() - 4.5 * line);
    return {left, line, std::max(0.0, width() - left - right), usable / 2.0};
}

PlotRect HistoryPlot::BarArea() const {
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    const PlotRect balance = BalanceArea();
    // Left and width are the balance's own, so a day has the same x in both parts. The gap of two
    // lines holds the bars' caption.
    return {balance.left, balance.Bottom() + 2 * line, balance.width, balance.height};
}

QString HistoryPlot::DayTip(std::int64_t index) const {
    if (index < 0 || index >= data_.dayCount) return {};
    QString tip = Utf8(DottedDate(data_.firstDay + index));
    const registry::HistoryDay* day = DayOf(index);
    // A day inside the plot but without readings still gets its date, unlike a column outside it,
    // which gives an empty tip.
    if (day == nullptr) return tip + QString::fromUtf8("\nпоказаний нет");
    tip += QString::fromUtf8("\nПотрачено: ") + Utf8(Roubles(day->debits, data_.decimal));
    if (OverBudget(day->debits, data_.rubDay)) {
        tip += QString::fromUtf8(" (больше бюджета ") + Utf8(Roubles(data_.rubDay, data_.decimal)) +
               QStringLiteral(")");
    }
    tip += QString::fromUtf8("\nПополнено: ") + Utf8(Roubles(day->topups, data_.decimal));
    tip += QString::fromUtf8("\nБаланс на конец дня: ") +
           Utf8(Roubles(day->endBalance, data_.decimal));
    return tip;
}

// Both size hints count in characters and lines, so the widget grows with the font.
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
    // The column found in the bars serves the balance too, as both span the same x.
    const std::optional<std::int64_t> index = DayAt(bars, data_.dayCount, help->pos().x());
    // The height test runs from the top of the balance to the bottom of the bars, so the gap
    // between them also shows the day's tip.
    if (index && help->pos().y() >= balance.top && help->pos().y() <= bars.Bottom()) {
        QToolTip::showText(help->globalPos(), DayTip(*index), this);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

void HistoryPlot::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    const QColor text = palette().color(QPalette::WindowText);
    const QColor frame = palette().color(QPalette::Mid);
    painter.fillRect(rect(), palette().color(QPalette::Base));

    const PlotRect balance = BalanceArea();
    const PlotRect bars = BarArea();
    const auto rectOf = [](const PlotRect& area) {
        return QRectF(area.left, area.top, area.width, area.height);
    };

    painter.setPen(text);
    painter.drawText(QRectF(balance.left, 0, balance.width, line), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8("Баланс на конец дня, руб"));
    painter.drawText(QRectF(bars.left, bars.top - 1.5 * line, bars.width, line),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("Траты за день, руб"));
    painter.setPen(frame);
    painter.drawRect(rectOf(balance));
    painter.drawRect(rectOf(bars));

    // Without days only the captions and frames are painted; the last date below would otherwise
    // be the day before the first.
    if (data_.dayCount > 0) {
        // The balance: a stroke from the day's lowest to its highest, the line through the
        // days' closing balances, and a mark under the days with a top-up.
        const BalanceScale scale = BalanceScaleOf(data_.days);
        const auto balanceLabel = [&](double amount, double y) {
            painter.setPen(text);
            painter.drawText(
                QRectF(0, y - line / 2, balance.left - metrics.averageCharWidth(), line),
                Qt::AlignRight | Qt::AlignVCenter, Utf8(FormatAmount(amount, data_.decimal)));
        };
        if (!data_.days.empty()) {
            // The two figures sit 1/22 of the scale in from its ends: a scale from 0 to 220 is
            // labelled at 10 and 210.
            const double low = scale.low + (scale.high - scale.low) / 22.0;
            const double high = scale.high - (scale.high - scale.low) / 22.0;
            balanceLabel(high, AmountY(balance, high, scale.low, scale.high));
            balanceLabel(low, AmountY(balance, low, scale.low, scale.high));
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        const double dot = std::max(2.0, line / 6.0);
        QPolygonF closing;
        QColor range = kBalanceColour;
        range.setAlpha(110);
        for (std::int64_t i = 0; i < data_.dayCount; ++i) {
            const registry::HistoryDay* day = DayOf(i);
            // A day without readings adds no point, so the closing line runs straight across the
            // gap to the next day that has some.
            if (day == nullptr) continue;
            const double x = DayColumn(balance, data_.dayCount, i).Middle();
            painter.setPen(QPen(range, std::max(1.0, dot)));
            painter.drawLine(QPointF(x, AmountY(balance, day->minBalance, scale.low, scale.high)),
                             QPointF(x, AmountY(balance, day->maxBalance, scale.low, scale.high)));
            closing << QPointF(x, AmountY(balance, day->endBalance, scale.low, scale.high));
            if (day->topups > 0.0) {
                QPolygonF mark;
                const double bottom = balance.Bottom() - 1;
                // A triangle standing one pixel above the bottom of the area: with a line of 24,
                // `dot` is 4, and the mark is 10 high and 12 wide.
                mark << QPointF(x, bottom - 2.5 * dot) << QPointF(x - 1.5 * dot, bottom)
                     << QPointF(x + 1.5 * dot, bottom);
                painter.setPen(Qt::NoPen);
                painter.setBrush(kTopUpColour);
                painter.drawPolygon(mark);
            }
        }
        painter.setBrush(Qt::NoBrush);
        // Drawn after the loop, so that the line lies over the strokes and marks of all days.
        painter.setPen(QPen(kBalanceColour, std::max(1.5, line / 10.0)));
        painter.drawPolyline(closing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBalanceColour);
        // The dots also make a single day visible, for which the polyline has no segment.
        for (const QPointF& point : closing) painter.drawEllipse(point, dot, dot);
        painter.setBrush(Qt::NoBrush);

        // The bars, each in its column from the day's debits down to nothing, crisp.
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Bars, budget line and figures share this top, so their heights can be compared.
        const double top = BarScaleTop(data_.days, data_.rubDay);
        for (std::int64_t i = 0; i < data_.dayCount; ++i) {
            const registry::HistoryDay* day = DayOf(i);
            if (day == nullptr || day->debits <= 0.0) continue;
            const PlotSpan bar = DayBar(bars, data_.dayCount, i);
            // y grows downwards: `y` is the bar's upper edge, and the rest of the way to Bottom()
            // is its height.
            const double y = AmountY(bars, day->debits, 0.0, top);
            painter.fillRect(QRectF(bar.left, y, bar.right - bar.left, bars.Bottom() - y),
                             OverBudget(day->debits, data_.rubDay) ? kOverColour : kSpentColour);
        }
        const auto barLabel = [&](double amount) {
            painter.setPen(text);
            const double y = AmountY(bars, amount, 0.0, top);
            painter.drawText(QRectF(0, y - line / 2, bars.left - metrics.averageCharWidth(), line),
                             Qt::AlignRight | Qt::AlignVCenter,
                             Utf8(FormatAmount(amount, data_.decimal)));
        };
        barLabel(0.0);
        if (data_.rubDay > 0) {
            const double y = AmountY(bars, data_.rubDay, 0.0, top);
            painter.setPen(QPen(kBudgetColour, 1, Qt::DashLine));
            painter.drawLine(QPointF(bars.left, y), QPointF(bars.Right(), y));
            barLabel(data_.rubDay);
        } else {
            // Without a budget the figure stands a little below the top: a top of 110 is labelled
            // at 100.
            barLabel(top / 1.1);
        }

        // The first and the last day under the bars.
        painter.setPen(text);
        // One rectangle serves both dates, aligned to its left and right ends.
        const QRectF dates(bars.left, bars.Bottom() + line / 4, bars.width, line);
        painter.drawText(dates, Qt::AlignLeft | Qt::AlignVCenter, Utf8(DottedDate(data_.firstDay)));
        // The last day is inclusive: from day 100, 7 days end at 106.
        painter.drawText(dates, Qt::AlignRight | Qt::AlignVCenter,
                         Utf8(DottedDate(data_.firstDay + data_.dayCount - 1)));
    }
    // Told last, so that the reported time includes the drawing; null when no owner set a report.
    if (firstFrame_ != nullptr) firstFrame_->Painted();
}

}  // namespace ledgerix
