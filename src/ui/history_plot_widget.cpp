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
    data_.dayCount = std::clamp<std::int64_t>(data_.dayCount, 0, kMostDays);
    Reindex();
    update();
}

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
    const double usable = std::max(0.0, height() - 4.5 * line);
    return {left, line, std::max(0.0, width() - left - right), usable / 2.0};
}

PlotRect HistoryPlot::BarArea() const {
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    const PlotRect balance = BalanceArea();
    return {balance.left, balance.Bottom() + 2 * line, balance.width, balance.height};
}

QString HistoryPlot::DayTip(std::int64_t index) const {
    if (index < 0 || index >= data_.dayCount) return {};
    return Utf8(DayTipText(data_.firstDay + index, DayOf(index), data_.rubDay, data_.decimal));
}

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
    const std::optional<std::int64_t> index = DayAt(bars, data_.dayCount, help->pos().x());
    if (index && help->pos().y() >= balance.top && help->pos().y() <= bars.Bottom()) {
        QToolTip::showText(help->globalPos(), DayTip(*index), this);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

// What every part of the painting needs: the painter, a line of text, the palette's ink.
struct HistoryPlot::Ink {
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
    PaintFrames(ink);
    if (data_.dayCount > 0) {
        PaintBalance(ink);
        PaintBars(ink);
        PaintDates(ink);
    }
    if (firstFrame_ != nullptr) firstFrame_->Painted();
}

void HistoryPlot::PaintFrames(Ink& ink) const {
    const PlotRect balance = BalanceArea();
    const PlotRect bars = BarArea();
    QPainter& painter = ink.painter;
    painter.setPen(ink.text);
    painter.drawText(QRectF(balance.left, 0, balance.width, ink.line),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8("Баланс на конец дня, руб"));
    painter.drawText(QRectF(bars.left, bars.top - 1.5 * ink.line, bars.width, ink.line),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("Траты за день, руб"));
    painter.setPen(palette().color(QPalette::Mid));
    for (const PlotRect& area : {balance, bars}) {
        painter.drawRect(QRectF(area.left, area.top, area.width, area.height));
    }
}

void HistoryPlot::PaintAmountLabel(Ink& ink, const PlotRect& area, double amount, double y) const {
    ink.painter.setPen(ink.text);
    ink.painter.drawText(
        QRectF(0, y - ink.line / 2, area.left - ink.metrics.averageCharWidth(), ink.line),
        Qt::AlignRight | Qt::AlignVCenter, Utf8(FormatAmount(amount, data_.decimal)));
}

// A stroke from the day's lowest to its highest, the line through the days' closing
// balances, and a mark under the days with a top-up.
void HistoryPlot::PaintBalance(Ink& ink) const {
    const PlotRect balance = BalanceArea();
    const BalanceScale scale = BalanceScaleOf(data_.days);
    const auto y = [&](double amount) { return AmountY(balance, amount, scale.low, scale.high); };
    if (!data_.days.empty()) {
        PaintAmountLabel(ink, balance, scale.InnerHigh(), y(scale.InnerHigh()));
        PaintAmountLabel(ink, balance, scale.InnerLow(), y(scale.InnerLow()));
    }
    QPainter& painter = ink.painter;
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double dot = std::max(2.0, ink.line / 6.0);
    QPolygonF closing;
    QColor range = kBalanceColour;
    range.setAlpha(110);
    for (std::int64_t i = 0; i < data_.dayCount; ++i) {
        const registry::HistoryDay* day = DayOf(i);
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
    PaintAmountLabel(ink, bars, 0.0, y(0.0));
    if (data_.rubDay > 0) {
        painter.setPen(QPen(kBudgetColour, 1, Qt::DashLine));
        painter.drawLine(QPointF(bars.left, y(data_.rubDay)),
                         QPointF(bars.Right(), y(data_.rubDay)));
        PaintAmountLabel(ink, bars, data_.rubDay, y(data_.rubDay));
    } else {
        PaintAmountLabel(ink, bars, BarScalePeak(top), y(BarScalePeak(top)));
    }
}

// The first and the last day under the bars.
void HistoryPlot::PaintDates(Ink& ink) const {
    const PlotRect bars = BarArea();
    ink.painter.setPen(ink.text);
    const QRectF dates(bars.left, bars.Bottom() + ink.line / 4, bars.width, ink.line);
    ink.painter.drawText(dates, Qt::AlignLeft | Qt::AlignVCenter, Utf8(DottedDate(data_.firstDay)));
    ink.painter.drawText(dates, Qt::AlignRight | Qt::AlignVCenter,
                         Utf8(DottedDate(data_.firstDay + data_.dayCount - 1)));
}

}  // namespace ledgerix
