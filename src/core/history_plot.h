#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/history_rows.h"

namespace ledgerix {

// Where the history window puts things, in the plot widget's own (device-independent)
// coordinates: the same numbers for the painter and for a test that probes the pixels.

struct PlotRect {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
    double Right() const { return left + width; }
    double Bottom() const { return top + height; }
};

// A stretch along x.
struct PlotSpan {
    double left = 0.0;
    double right = 0.0;
    double Middle() const { return (left + right) / 2.0; }
};

// The column of day `index` (0 = the first day shown) of `dayCount` equal columns across the
// area.
PlotSpan DayColumn(const PlotRect& area, std::int64_t dayCount, std::int64_t index);
// The bar of that day: the middle of its column, with a gap on each side while the column is
// wide enough for one; at least one unit wide.
PlotSpan DayBar(const PlotRect& area, std::int64_t dayCount, std::int64_t index);
// The day whose column holds x; none outside the area.
std::optional<std::int64_t> DayAt(const PlotRect& area, std::int64_t dayCount, double x);

// The height of `amount` on a scale from `low` (the area's bottom) to `high` (its top),
// held inside the area; a scale without height puts everything in the middle.
double AmountY(const PlotRect& area, double amount, double low, double high);

// The room the scales leave beyond the figures, as a share of their span: above the bars,
// and at either end of the balance.
inline constexpr double kBarRoom = 0.1;
inline constexpr double kBalanceRoom = 0.05;

// The bars' scale: 0 at the bottom, at the top the greater of the largest day's debits and
// the budget, with kBarRoom more room above (1 when there is nothing to show).
double BarScaleTop(const std::vector<HistoryDay>& days, std::int32_t rubDay);

// The balance's scale: the lowest and highest balance of the days, with kBalanceRoom more
// room at either end (one rouble either way for a flat balance).
struct BalanceScale {
    double low = 0.0;
    double high = 1.0;
};
BalanceScale BalanceScaleOf(const std::vector<HistoryDay>& days);

// How the plot shares out its height, top to bottom: the balance's title, its area, the
// bars' title, their area, a line of dates; `gap` between a title and its frame, twice that
// between the two parts. `left` and `right` are the margins for the figures.
struct PlotLayout {
    PlotRect balance;
    PlotRect bars;
    double balanceTitle = 0.0;  // where each title's line begins
    double barsTitle = 0.0;
    double dates = 0.0;  // and the dates' line
};
PlotLayout LayOutPlot(double width, double height, double line, double gap, double left,
                      double right);

// How many steps a scale of this height is cut into at most: a figure's line and most of
// another between two (at least one step).
int MostAmountTicks(double areaHeight, double line);

// The figures of day `day` (a day's number) as the plot's tooltip gives them: the date, then
// what was spent (and the budget it went over), topped up and the balance at the day's end;
// `sums` none: a day without readings.
std::string DayTipText(std::int64_t day, const HistoryDay* sums, std::int32_t rubDay, char decimal);

}  // namespace ledgerix
