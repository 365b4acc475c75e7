#include "core/history_plot.h"

#include <algorithm>
#include <cmath>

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
    if (bar.right - bar.left < 1.0) bar.right = bar.left + 1.0;
    return bar;
}

std::optional<std::int64_t> DayAt(const PlotRect& area, std::int64_t dayCount, double x) {
    if (dayCount <= 0 || area.width <= 0.0 || x < area.left || x >= area.Right()) {
        return std::nullopt;
    }
    const auto index = static_cast<std::int64_t>(
        std::floor((x - area.left) / area.width * static_cast<double>(dayCount)));
    return std::clamp<std::int64_t>(index, 0, dayCount - 1);
}

double AmountY(const PlotRect& area, double amount, double low, double high) {
    if (!(high > low)) return area.top + area.height / 2.0;
    const double share = std::clamp((amount - low) / (high - low), 0.0, 1.0);
    return area.Bottom() - share * area.height;
}

double BarScaleTop(const std::vector<HistoryDay>& days, std::int32_t rubDay) {
    double top = std::max(0.0, static_cast<double>(rubDay));
    for (const HistoryDay& day : days) top = std::max(top, day.debits);
    return top > 0.0 ? top * 1.1 : 1.0;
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
    const double room = (high - low) / 20.0;
    return {low - room, high + room};
}

}  // namespace ledgerix
