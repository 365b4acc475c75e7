/*
 * Shows the stored history as a plot with a summary line, keeps it current and exports it to CSV.
 * Start loads once and sets the timer going; a tick compares today, the source and the revision
 * with those last loaded, and calls Reload when one differs or a reload is owed. A Reload that
 * finds the store busy or cannot read it keeps the old plot and sets reloadOwed_, so the next tick
 * tries again. SaveCsv reads the store anew instead of exporting the plotted data, from the first
 * day of the period last loaded.
 */
#include "ui/history_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/window_beside.h"
#include "platform/clock.h"
#include "platform/locale_info.h"
#include "platform/screen.h"
#include "registry/history.h"
#include "store/history_csv.h"
#include "store/history_source.h"
#include "store/settings_store.h"
#include "ui/application.h"
#include "ui/history_plot_widget.h"

namespace ledgerix {

namespace {

struct PeriodButton {
    HistoryPeriod period;
    const char* name;
    const char* text;
};
// The order here is the order on screen, and the index is shared with periodButtons_, so that
// array needs a place for each entry.
constexpr PeriodButton kPeriodButtons[] = {
    {HistoryPeriod::Week, "Period7", "7 дней"},      {HistoryPeriod::Month, "Period30", "30 дней"},
    {HistoryPeriod::Quarter, "Period90", "90 дней"}, {HistoryPeriod::Year, "Period365", "365 дней"},
    {HistoryPeriod::All, "PeriodAll", "Всё"},
};

}  // namespace

HistoryWindow::HistoryWindow(Application& application, std::string hivePath)
    : application_(application), hivePath_(std::move(hivePath)) {
    setObjectName(QStringLiteral("HistoryForm"));
    setWindowTitle(QString::fromUtf8("Ledgerix: История"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(MakeButtonRow());
    plot_ = new HistoryPlot(this);
    plot_->SetFirstFrameReport(&firstFrame_);
    layout->addWidget(plot_, 1);
    summaryLabel_ = AddLine(layout, "SummaryLabel", false);
    summaryLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    csvLabel_ = AddLine(layout, "CsvLabel", true);
    statusLabel_ = AddLine(layout, "StatusLabel", true);
    MakeCsvSaveDialog();

    followTimer_ = new QTimer(this);
    followTimer_->setInterval(kFollowMs);
    connect(followTimer_, &QTimer::timeout, this, &HistoryWindow::FollowTick);

    // As large as the plot would like, within the screen.
    QSize size = sizeHint();
    // Nine tenths of the screen at most: 1728 by 972 on one of 1920 by 1080. Without a screen
    // service the size hint stands.
    if (const Screen* screen = application_.services().screen) {
        size = size.boundedTo(QSize(screen->Width() * 9 / 10, screen->Height() * 9 / 10));
    }
    resize(size);
}

QHBoxLayout* HistoryWindow::MakeButtonRow() {
    auto* row = new QHBoxLayout();
    auto* periods = new QButtonGroup(this);
    periods->setExclusive(true);
    for (std::size_t i = 0; i < std::size(kPeriodButtons); ++i) {
        const PeriodButton& spec = kPeriodButtons[i];
        auto* button = new QPushButton(QString::fromUtf8(spec.text), this);
        button->setObjectName(QString::fromLatin1(spec.name));
        button->setCheckable(true);
        button->setChecked(spec.period == period_);
        periods->addButton(button);
        row->addWidget(button);
        periodButtons_[i] = button;
        const HistoryPeriod period = spec.period;
        connect(button, &QPushButton::clicked, this, [this, period] { SetPeriod(period); });
    }
    row->addStretch(1);
    saveCsvButton_ = new QPushButton(QString::fromUtf8("Сохранить CSV…"), this);
    saveCsvButton_->setObjectName(QStringLiteral("SaveCsvButton"));
    connect(saveCsvButton_, &QPushButton::clicked, this, &HistoryWindow::SaveCsv);
    row->addWidget(saveCsvButton_);
    // A text as wide as its button would touch its frame: the style's margin either side.
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this);
    // The search takes in all descendants, and so relies on the constructor making this row before
    // the file dialog, whose own buttons would be widened as well. A hint of 80 with a margin of 6
    // gives 92.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setMinimumWidth(button->sizeHint().width() + 2 * std::max(0, margin));
    }
    return row;
}

// A hidden line takes no room in the layout until ShowStatus or SaveCsv shows it.
QLabel* HistoryWindow::AddLine(QVBoxLayout* layout, const char* name, bool hidden) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    if (hidden) label->hide();
    layout->addWidget(label);
    return label;
}

void HistoryWindow::MakeCsvSaveDialog() {
    // Qt's own dialog, as the settings window's, so that it looks and behaves the same on
    // every desktop.
    csvSaveDialog_ = new QFileDialog(this, QString::fromUtf8("Сохранить историю в CSV"));
    csvSaveDialog_->setObjectName(QStringLiteral("csvSaveDialog"));
    csvSaveDialog_->setOption(QFileDialog::DontUseNativeDialog);
    csvSaveDialog_->setAcceptMode(QFileDialog::AcceptSave);
    csvSaveDialog_->setFileMode(QFileDialog::AnyFile);
    csvSaveDialog_->setNameFilter(QStringLiteral("CSV (*.csv)"));
    csvSaveDialog_->setDefaultSuffix(QStringLiteral("csv"));
    csvSaveDialog_->setSizeGripEnabled(true);
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::PlaceBeside(const ScaledRect& other) {
    const QPoint middle(other.left + other.width / 2, other.top + other.height / 2);
    // The middle decides, so a window lying across two screens counts as on the one that holds its
    // centre.
    const QScreen* screen = QGuiApplication::screenAt(middle);
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    int gap = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this);
    if (gap <= 0)
        gap = style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                     Qt::Horizontal);
    // Qualified because this method hides the free function of the same name. When that finds no
    // place, the window keeps its size and position.
    const std::optional<ScaledRect> place =
        ledgerix::PlaceBeside(other, width(), height(), minimumSizeHint().width(),
                              {area.x(), area.y(), area.width(), area.height()}, std::max(0, gap));
    if (!place) return;
    resize(place->width, place->height);
    move(place->left, place->top);
}

void HistoryWindow::Start() {
    Reload();
    followTimer_->start();
}

// Counted in local time, so the number changes at local midnight; FollowTick takes that as a
// reason to reload even when the store has not changed.
std::int64_t HistoryWindow::Today() const {
    const CalendarTime now = application_.services().clock->LocalTime();
    return DaysFromEpoch(now.year, now.month, now.day);
}

void HistoryWindow::SetPeriod(HistoryPeriod period) {
    period_ = period;
    for (std::size_t i = 0; i < std::size(kPeriodButtons); ++i) {
        // setChecked does not emit clicked, so this does not call SetPeriod again.
        periodButtons_[i]->setChecked(kPeriodButtons[i].period == period);
    }
    // A new period leaves the store's revision as it was, so the comparison in FollowTick would
    // see nothing to do; the flag keeps the ticks trying until a reload succeeds.
    reloadOwed_ = true;
    Reload();
}

void HistoryWindow::FollowTick() {
    // With a reload owed or a new day there is nothing to compare, and Reload takes its own look.
    // The look taken here ends with this block, so its hive is not held while Reload opens
    // another.
    if (!reloadOwed_ && Today() == loadedToday_) {
        const HistoryLook look = LookAtHistory(hivePath_, kTryWaitMs);
        if (look.source == HistorySource::Busy) return;
        if (look.source == loadedSource_ && look.revision == loadedRevision_) return;
    }
    Reload();
}

bool HistoryWindow::Reload() {
    // Taken once for the range and for loadedToday_: if midnight passes during the load, the next
    // tick sees a different day and loads again.
    const std::int64_t today = Today();
    const LocaleInfo& locale = *application_.services().locale;
    HistoryLook look = LookAtHistory(hivePath_, kTryWaitMs);
    if (look.source == HistorySource::Busy) {
        reloadOwed_ = true;
        // The busy text is for a window that has loaded nothing yet; later the old view simply
        // stays.
        if (loadedSource_ == HistorySource::Unknown) ShowStatus(HistoryStatusText(look.source));
        return false;
    }

    HistoryFacts facts;
    facts.now = LocalNow(*application_.services().clock);
    facts.today = today;
    if (!ReadHistoryFacts(look, period_, facts)) {
        reloadOwed_ = true;
        return false;
    }
    // Let go once the facts are filled, before ReadRubDay turns to the same path with a wait of
    // its own.
    look.hive.reset();

    std::int32_t rubDay = 0;
    const store::StoreStatus budget = ReadRubDay(rubDay, store::StoreWait{kTryWaitMs, hivePath_});
    // A busy store keeps the budget last read. Any other status takes the value as it came, 0 (no
    // budget) if ReadRubDay left it alone.
    if (budget != store::StoreStatus::Busy) rubDay_ = rubDay;

    const ShownDays shown = ShownDayRange(facts.periodFirst, today, facts.periodDays);
    HistoryPlotData data;
    data.firstDay = shown.first;
    data.dayCount = shown.count;
    // Copied, not moved: SummarizeHistory still needs the facts below.
    data.days = facts.periodDays;
    data.rubDay = rubDay_;
    data.decimal = locale.DecimalSeparator();
    plot_->SetData(std::move(data));
    // The period's own first day, not the plot's `shown.first`; SaveCsv exports from here.
    shownFirstDay_ = facts.periodFirst;
    summaryLabel_->setText(QString::fromStdString(SummarizeHistory(facts, locale).Line()));

    ShowStatus(HistoryStatusText(look.source));
    // Recorded only after a full load, so the marks describe what is on the screen.
    loadedSource_ = look.source;
    loadedRevision_ = look.revision;
    loadedToday_ = today;
    reloadOwed_ = false;
    return true;
}

void HistoryWindow::ShowStatus(const char* text) {
    statusLabel_->setText(text == nullptr ? QString() : QString::fromUtf8(text));
    statusLabel_->setVisible(text != nullptr);
}

void HistoryWindow::SaveCsv() {
    csvSaveDialog_->selectFile(QStringLiteral("ledgerix-history.csv"));
    // The dialog runs an event loop of its own, so ticks go on reloading behind it; shownFirstDay_
    // is read after it closes.
    if (csvSaveDialog_->exec() != QDialog::Accepted) return;
    const QStringList chosen = csvSaveDialog_->selectedFiles();
    if (chosen.isEmpty()) return;
    const QString path = chosen.first();
    const auto say = [this](const QString& text) {
        csvLabel_->setText(text);
        csvLabel_->show();
    };
    const QString failed = QString::fromUtf8("CSV не сохранён: ");

    // Written beside the chosen name and renamed over it only once whole: a failure leaves
    // no half file, and an old file as it was.
    QSaveFile file(path);
    // Opened before the history, so a path that cannot be written is reported without touching the
    // store.
    if (!file.open(QIODevice::WriteOnly)) {
        say(failed + file.errorString());
        return;
    }
    const HistoryLook look = LookAtHistory(hivePath_, kExportWaitMs);
    // Must come before `*look.hive` below: any other source is refused with its own text.
    if (look.source != HistorySource::Ours) {
        file.cancelWriting();
        say(failed + QString::fromUtf8(CsvRefusalText(look.source)));
        return;
    }
    registry::History history(*look.hive);
    const bool written =
        WriteHistoryCsv(history, DayKey(shownFirstDay_), "", [&file](std::string_view piece) {
            return file.write(piece.data(), static_cast<qint64>(piece.size())) ==
                   static_cast<qint64>(piece.size());
        });
    if (!written) {
        // Without a file error it was the reading that failed. The reason is taken before
        // cancelWriting, which sets an error of its own.
        const QString why = file.error() != QFileDevice::NoError
                                ? file.errorString()
                                : QString::fromUtf8("историю не удалось прочитать целиком.");
        file.cancelWriting();
        say(failed + why);
        return;
    }
    // The rename happens here and can still fail, so success is told only afterwards.
    if (!file.commit()) {
        say(failed + file.errorString());
        return;
    }
    say(QString::fromUtf8("CSV сохранён: ") + path);
}

void HistoryWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    application_.Close(this);
}

}  // namespace ledgerix
