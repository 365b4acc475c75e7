#pragma once

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/history_view.h"
#include "core/ui_scale.h"
#include "ui/first_frame.h"

class QCloseEvent;
class QFileDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace ledgerix {

class Application;
class HistoryPlot;

// The history window, "Ledgerix: История": the balance and the daily spending of a period as
// a plot, the summary line with its forecast, the rows of the period saved as CSV. It follows
// the service: once a second it asks the history, with a brief wait, whether rows came or
// went, and loads the period again when they did; a hive another program holds is asked
// again at the next tick, never waited on. A history that cannot be read is said on one line.
// Everything shown is loaded (summed by the hive) on opening, on a change of the period and
// on a change of the history; painting uses only what was loaded.
class HistoryWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kFollowMs = 1000;
    static constexpr int kTryWaitMs = 50;       // for the hive, at every load and tick
    static constexpr int kExportWaitMs = 2000;  // for the hive, when the user saves CSV

    // hivePath: the hive, found once at the program's start.
    HistoryWindow(Application& application, std::string hivePath);
    ~HistoryWindow() override;
    HistoryWindow(const HistoryWindow&) = delete;
    HistoryWindow& operator=(const HistoryWindow&) = delete;

    // Handlers.
    void Start();  // the first load, then the following tick
    void SetPeriod(HistoryPeriod period);
    void SaveCsv();     // asks for a file and writes the period's rows to it
    void FollowTick();  // loads again when the history (or the day) changed

    HistoryPeriod Period() const { return period_; }

    // Moves the window, before it is shown, beside a window with this frame (the settings
    // window it was opened from), where the screen that shows that has room.
    void PlaceBeside(const ScaledRect& other);

    // Controls.
    // 0 to 4: 7, 30, 90, 365 days, "Всё".
    QPushButton* periodButton(std::size_t i) const { return periodButtons_[i]; }
    QPushButton* saveCsvButton() const { return saveCsvButton_; }
    HistoryPlot* plot() const { return plot_; }
    QLabel* summaryLabel() const { return summaryLabel_; }
    QLabel* csvLabel() const { return csvLabel_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QFileDialog* csvSaveDialog() const { return csvSaveDialog_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Loads the period; false when the hive was busy (the next tick tries again).
    bool Reload();
    void ShowStatus(const char* text);  // none hides the line
    std::int64_t Today() const;
    // The constructor's parts: the period buttons and the CSV button; a line of text (a
    // hidden one waits until it has something to say); the CSV file dialog.
    QHBoxLayout* MakeButtonRow();
    QLabel* AddLine(QVBoxLayout* layout, const char* name, bool hidden);
    void MakeCsvSaveDialog();

    Application& application_;
    QPushButton* periodButtons_[5] = {};  // 7, 30, 90, 365 days, "Всё"
    QPushButton* saveCsvButton_ = nullptr;
    HistoryPlot* plot_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
    QLabel* csvLabel_ = nullptr;     // what the last save did
    QLabel* statusLabel_ = nullptr;  // why the history cannot be shown; hidden when it can
    QFileDialog* csvSaveDialog_ = nullptr;
    const std::string hivePath_;
    HistoryPeriod period_ = kDefaultHistoryPeriod;
    QTimer* followTimer_ = nullptr;
    // What is shown was loaded from this: the history's state, and the day it was loaded on.
    HistorySource loadedSource_ = HistorySource::Unknown;
    std::optional<std::int64_t> loadedRevision_;
    std::int64_t loadedToday_ = 0;
    bool reloadOwed_ = true;  // a load the hive was too busy for
    std::int32_t rubDay_ = 0;
    std::int64_t shownFirstDay_ = 0;
    FirstFrameReport firstFrame_;
};

}  // namespace ledgerix
