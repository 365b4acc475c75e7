#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/axis_ticks.h"
#include "core/history_plot.h"
#include "registry/history.h"

class QEvent;
class QFontMetricsF;
class QPaintEvent;

namespace ledgerix {

class FirstFrameReport;

// What the plot shows: the days from `firstDay` (a day's number) on, `dayCount` of them, and
// the sums of those that have readings; painted from this alone.
struct HistoryPlotData {
    std::int64_t firstDay = 0;
    std::int64_t dayCount = 0;
    std::vector<registry::HistoryDay> days;  // in order; days without readings are absent
    std::int32_t rubDay = 0;                 // 0: no budget
    char decimal = '.';
};

// The history's plot, drawn with QPainter: above, the balance at the end of each day (with
// the day's lowest and highest as a stroke, and the days with a top-up marked); below, a bar
// per day's debits, the budget as a dashed line across, the days over it in their own colour.
// A tooltip over a day gives its figures.
class HistoryPlot : public QWidget {
    Q_OBJECT

  public:
    static inline const QColor kSpentColour{0x3b, 0x7d, 0xc4};
    static inline const QColor kOverColour{0xd9, 0x3f, 0x3a};
    static inline const QColor kBudgetColour{0x30, 0x30, 0x30};
    static inline const QColor kBalanceColour{0x1f, 0x8a, 0x4c};
    static inline const QColor kTopUpColour{0xe0, 0x9b, 0x10};

    explicit HistoryPlot(QWidget* parent = nullptr);

    void SetData(HistoryPlotData data);
    const HistoryPlotData& Data() const { return data_; }
    void SetFirstFrameReport(FirstFrameReport* report) { firstFrame_ = report; }

    // Where the two parts sit at the widget's present size.
    PlotRect BalanceArea() const;
    PlotRect BarArea() const;
    // The figures of the day at a column (0 = the first day), as the tooltip shows them.
    QString DayTip(std::int64_t index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    struct Ink;
    PlotLayout Layout() const;
    void PaintGrid(Ink& ink) const;
    void PaintFrames(Ink& ink) const;
    void PaintBalance(Ink& ink) const;
    void PaintBars(Ink& ink) const;
    // How wide the date figures are in this font.
    static DateLabelWidths DateWidths(const QFontMetricsF& metrics);
    // An amount's figure in the margin left of `area`, centred on `y`.
    void PaintAmountLabel(Ink& ink, const PlotRect& area, double amount, double y) const;

    const registry::HistoryDay* DayOf(std::int64_t index) const;
    void Reindex();

    HistoryPlotData data_;
    std::vector<int> slots_;  // per column, the index into data_.days, or -1
    FirstFrameReport* firstFrame_ = nullptr;
};

}  // namespace ledgerix
