/*
 * Computes the geometry and scales of the history plot and the text of its tooltip, drawing
 * nothing itself. LayOutPlot splits the widget into two areas; DayColumn and DayBar place a day
 * across an area, and DayAt goes back from x to a day. AmountY maps an amount to a height between
 * the ends that BarScaleTop or BalanceScaleOf give. The functions keep no state, so they can be
 * called in any order.
 */
#include "core/history_plot.h"

#include <algorithm>
#include <cmath>

#include "core/history_view.h"

namespace ledgerix {

PlotSpan DayColumn(const PlotRect& area, std::int64_t dayCount, std::int64_t index) {
    if (dayCount <= 0) return {area.left, area.left};
    const double step = area.width / static_cast<double>(dayCount);
    return {area.left + step * static_cast<double>(index),
            area.left + step * static_cast<double>(index + 1)};
}

PlotSpan DayBar(const PlotRect& area, std::int64_t dayCount, std::int64_t index) {
    const PlotSpan column = DayColumn(area, dayCount, index);
    const double width = column.right - column.left;
    // A fifth of the column free on each side once that gap is worth a unit.
    const double gap = width >= 5.0 ? width / 5.0 : 0.0;
    PlotSpan bar{column.left + gap, column.right - gap};
    // A column narrower than one unit still gets a visible bar, which then reaches into the next
    // column.
    if (bar.right - bar.left < 1.0) bar.right = bar.left + 1.0;
    return bar;
}

std::optional<std::int64_t> DayAt(const PlotRect& area, std::int64_t dayCount, double x) {
    if (dayCount <= 0 || area.width <= 0.0 || x < area.left || x >= area.Right()) {
        return std::nullopt;
    }
    const auto index = static_cast<std::int64_t>(
        std::floor((x - area.left) / area.width * static_cast<double>(dayCount)));
    // For an x just below the right edge, rounding in the division could give dayCount itself; the
    // clamp keeps the index on the last day.
    return std::clamp<std::int64_t>(index, 0, dayCount - 1);
}

double AmountY(const PlotRect& area, double amount, double low, double high) {
    if (!(high > low)) return area.top + area.height / 2.0;
    const double share = std::clamp((amount - low) / (high - low), 0.0, 1.0);
    // y grows downwards, so the share is taken off the bottom: 25 on a scale 0..100 in an area
    // from 0 to 200 lies at 150.
    return area.Bottom() - share * area.height;
}

double BarScaleTop(const std::vector<HistoryDay>& days, std::int32_t rubDay) {
    double top = std::max(0.0, static_cast<double>(rubDay));
    for (const HistoryDay& day : days) top = std::max(top, day.debits);
    // A budget of 500 with a largest day of 300 gives 550. The fallback of 1 keeps the scale's
    // height above zero, as AmountY would otherwise put zero amounts in the middle.
    return top > 0.0 ? top * (1.0 + kBarRoom) : 1.0;
}

BalanceScale BalanceScaleOf(const std::vector<HistoryDay>& days) {
    if (days.empty()) return {};
    double low = days.front().minBalance;
    double high = days.front().maxBalance;
    for (const HistoryDay& day : days) {
        low = std::min(low, day.minBalance);
        high = std::max(high, day.maxBalance);
    }
    if (high - low < 1e-9) return {low - 1.0, high + 1.0};
    const double room = (high - low) * kBalanceRoom;
    return {low - room, high + room};
}

PlotLayout LayOutPlot(double width, double height, double line, double gap, double left,
                      double right) {
    const double areas = std::max(0.0, height - 3.0 * line - 5.0 * gap);
    PlotLayout layout;
    layout.balanceTitle = 0.0;
    layout.balance = {left, line + gap, std::max(0.0, width - left - right), areas / 2.0};
    layout.barsTitle = layout.balance.Bottom() + 2.0 * gap;
    layout.bars = {left, layout.barsTitle + line + gap, layout.balance.width, areas / 2.0};
    layout.dates = layout.bars.Bottom() + gap;
    return layout;
}

int MostAmountTicks(double areaHeight, double line) {
    if (!(line > 0.0) || !(areaHeight > 0.0)) return 1;
    // A height of 100 with a line of 15 gives 100 / 27, so 3 steps. The cap of 1000 keeps the cast
    // within int.
    return std::max(1, static_cast<int>(std::min(areaHeight / (1.8 * line), 1000.0)));
}

std::string DayTipText(std::int64_t day, const HistoryDay* sums, std::int32_t rubDay,
                       char decimal) {
    std::string tip = DottedDate(day);
    if (sums == nullptr) return tip + "\nпоказаний нет";
    tip += "\nПотрачено: " + Roubles(sums->debits, decimal);
    if (OverBudget(sums->debits, rubDay))
        tip += " (больше бюджета " + Roubles(rubDay, decimal) + ")";
    tip += "\nПополнено: " + Roubles(sums->topups, decimal);
    tip += "\nБаланс на конец дня: " + Roubles(sums->endBalance, decimal);
    return tip;
}

}  // namespace ledgerix
