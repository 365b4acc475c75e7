#include "ui/history_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/clock.h"
#include "platform/locale_info.h"
#include "platform/screen.h"
#include "registry/history.h"
#include "registry/hive.h"
#include "store/history_csv.h"
#include "store/settings_store.h"
#include "ui/application.h"
#include "ui/history_plot_widget.h"

namespace ledgerix {

namespace {

constexpr const char* kNoHistory = "Истории пока нет: служба ещё не записала ни одного показания.";
constexpr const char* kBusy =
    "История занята другой программой; окно покажет её, как только она освободится.";
constexpr const char* kUnusable = "История не читается: файл хранилища недоступен или повреждён.";
constexpr const char* kNewer =
    "История записана более новой версией Ledgerix: эта версия её не показывает.";
constexpr const char* kDamaged = "История повреждена: показать её нельзя.";

struct PeriodButton {
    HistoryPeriod period;
    const char* name;
    const char* text;
};
constexpr PeriodButton kPeriodButtons[] = {
    {HistoryPeriod::Week, "Period7", "7 дней"},      {HistoryPeriod::Month, "Period30", "30 дней"},
    {HistoryPeriod::Quarter, "Period90", "90 дней"}, {HistoryPeriod::Year, "Period365", "365 дней"},
    {HistoryPeriod::All, "PeriodAll", "Всё"},
};

}  // namespace

HistoryWindow::HistoryWindow(Application& application)
    : application_(application), hivePath_(registry::HivePath()) {
    setObjectName(QStringLiteral("HistoryForm"));
    setWindowTitle(QString::fromUtf8("Ledgerix: История"));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    auto* periods = new QButtonGroup(this);
    periods->setExclusive(true);
    for (std::size_t i = 0; i < std::size(kPeriodButtons); ++i) {
        const PeriodButton& spec = kPeriodButtons[i];
        auto* button = new QPushButton(QString::fromUtf8(spec.text), this);
        button->setObjectName(QString::fromLatin1(spec.name));
        button->setCheckable(true);
        button->setChecked(spec.period == period_);
        periods->addButton(button);
        top->addWidget(button);
        PeriodButtons[i] = button;
        const HistoryPeriod period = spec.period;
        connect(button, &QPushButton::clicked, this, [this, period] { SetPeriod(period); });
    }
    top->addStretch(1);
    SaveCsvButton = new QPushButton(QString::fromUtf8("Сохранить CSV…"), this);
    SaveCsvButton->setObjectName(QStringLiteral("SaveCsvButton"));
    top->addWidget(SaveCsvButton);
    layout->addLayout(top);

    Plot = new HistoryPlot(this);
    Plot->SetFirstFrameReport(&firstFrame_);
    layout->addWidget(Plot, 1);

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    SummaryLabel->setWordWrap(true);
    SummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(SummaryLabel);

    CsvLabel = new QLabel(this);
    CsvLabel->setObjectName(QStringLiteral("CsvLabel"));
    CsvLabel->setWordWrap(true);
    CsvLabel->hide();
    layout->addWidget(CsvLabel);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    StatusLabel->hide();
    layout->addWidget(StatusLabel);

    // Qt's own dialog, as the settings window's, so that it looks and behaves the same on
    // every desktop.
    CsvSaveDialog = new QFileDialog(this, QString::fromUtf8("Сохранить историю в CSV"));
    CsvSaveDialog->setObjectName(QStringLiteral("csvSaveDialog"));
    CsvSaveDialog->setOption(QFileDialog::DontUseNativeDialog);
    CsvSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    CsvSaveDialog->setFileMode(QFileDialog::AnyFile);
    CsvSaveDialog->setNameFilter(QStringLiteral("CSV (*.csv)"));
    CsvSaveDialog->setDefaultSuffix(QStringLiteral("csv"));
    CsvSaveDialog->setSizeGripEnabled(true);
    connect(SaveCsvButton, &QPushButton::clicked, this, &HistoryWindow::SaveCsvClick);

    followTimer_ = new QTimer(this);
    followTimer_->setInterval(kFollowMs);
    connect(followTimer_, &QTimer::timeout, this, &HistoryWindow::FollowTick);

    // As large as the plot would like, within the screen.
    QSize size = sizeHint();
    if (const Screen* screen = application_.services().screen) {
        size = size.boundedTo(QSize(screen->Width() * 9 / 10, screen->Height() * 9 / 10));
    }
    resize(size);
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::FormCreate() {
    Reload();
    followTimer_->start();
}

std::int64_t HistoryWindow::Today() const {
    const CalendarTime now = application_.services().clock->LocalTime();
    return DaysFromEpoch(now.year, now.month, now.day);
}

void HistoryWindow::SetPeriod(HistoryPeriod period) {
    period_ = period;
    for (std::size_t i = 0; i < std::size(kPeriodButtons); ++i) {
        PeriodButtons[i]->setChecked(kPeriodButtons[i].period == period);
    }
    reloadOwed_ = true;
    Reload();
}

HistoryWindow::Look HistoryWindow::LookAtHive(int waitMs) const {
    Look look;
    registry::Hive::OpenStatus status = registry::Hive::OpenStatus::Ok;
    look.hive = registry::Hive::Open(hivePath_, registry::Hive::Mode::Read, &status, waitMs);
    if (!look.hive) {
        look.source = status == registry::Hive::OpenStatus::Busy      ? Source::Busy
                      : status == registry::Hive::OpenStatus::Missing ? Source::NoHive
                                                                      : Source::Unusable;
        return look;
    }
    registry::History history(*look.hive);
    switch (history.Format()) {
        case registry::HistoryFormat::Missing:
            look.source = Source::Missing;
            break;
        case registry::HistoryFormat::Newer:
            look.source = Source::Newer;
            break;
        case registry::HistoryFormat::Damaged:
            look.source = Source::Damaged;
            break;
        case registry::HistoryFormat::Ours:
            look.source = Source::Ours;
            look.revision = history.Revision();
            break;
    }
    // A page SQLite could not read: the file is damaged, whatever was read besides.
    if (!look.hive->ReadError().empty()) look.source = Source::Damaged;
    if (look.hive->WasBusy()) look.source = Source::Busy;
    return look;
}

void HistoryWindow::FollowTick() {
    if (!reloadOwed_ && Today() == loadedToday_) {
        const Look look = LookAtHive(kTryWaitMs);
        if (look.source == Source::Busy) return;
        if (look.source == loadedSource_ && look.revision == loadedRevision_) return;
    }
    Reload();
}

bool HistoryWindow::Reload() {
    const std::int64_t today = Today();
    const LocaleInfo& locale = *application_.services().locale;
    Look look = LookAtHive(kTryWaitMs);
    if (look.source == Source::Busy) {
        reloadOwed_ = true;
        if (loadedSource_ == Source::Unknown) ShowStatus(kBusy);
        return false;
    }

    HistoryFacts facts;
    facts.now = LocalNow(*application_.services().clock);
    facts.today = today;
    if (look.source == Source::Ours) {
        registry::History history(*look.hive);
        const std::optional<std::string> first = history.FirstDay();
        if (first) facts.firstRecorded = DayNumber(*first);
        facts.last = history.Last();
        facts.periodFirst = PeriodFirstDay(period_, today, facts.firstRecorded);
        facts.periodDays = history.Days(DayKey(facts.periodFirst), "");
        facts.recentDays = history.Days(DayKey(today - (kForecastDays - 1)), "");
        if (look.hive->WasBusy()) {
            reloadOwed_ = true;
            return false;
        }
        // Days cut short by a corrupt page would show a wrong history: none is shown, and the
        // error line says why.
        if (!look.hive->ReadError().empty()) {
            look.source = Source::Damaged;
            facts.firstRecorded.reset();
            facts.last.reset();
            facts.periodFirst = PeriodFirstDay(period_, today, std::nullopt);
            facts.periodDays.clear();
            facts.recentDays.clear();
        }
    } else {
        facts.periodFirst = PeriodFirstDay(period_, today, std::nullopt);
    }
    look.hive.reset();

    std::int32_t rubDay = 0;
    const store::StoreStatus budget = ReadRubDay(rubDay, store::StoreWait{kTryWaitMs, hivePath_});
    if (budget != store::StoreStatus::Busy) rubDay_ = rubDay;

    // The days shown: from the period's first to today, or to a later day that has readings
    // (a clock set back).
    std::int64_t lastDay = today;
    if (!facts.periodDays.empty()) {
        lastDay = std::max(lastDay, DayNumber(facts.periodDays.back().day).value_or(today));
    }
    HistoryPlotData data;
    data.firstDay = facts.periodFirst;
    data.dayCount = lastDay - facts.periodFirst + 1;
    data.days = facts.periodDays;
    data.rubDay = rubDay_;
    data.decimal = locale.DecimalSeparator();
    Plot->SetData(std::move(data));
    shownFirstDay_ = facts.periodFirst;
    SummaryLabel->setText(QString::fromStdString(SummarizeHistory(facts, locale).Line()));

    switch (look.source) {
        case Source::NoHive:
        case Source::Missing:
            ShowStatus(kNoHistory);
            break;
        case Source::Unusable:
            ShowStatus(kUnusable);
            break;
        case Source::Newer:
            ShowStatus(kNewer);
            break;
        case Source::Damaged:
            ShowStatus(kDamaged);
            break;
        default:
            ShowStatus(nullptr);
            break;
    }
    loadedSource_ = look.source;
    loadedRevision_ = look.revision;
    loadedToday_ = today;
    reloadOwed_ = false;
    return true;
}

void HistoryWindow::ShowStatus(const char* text) {
    StatusLabel->setText(text == nullptr ? QString() : QString::fromUtf8(text));
    StatusLabel->setVisible(text != nullptr);
}

void HistoryWindow::SaveCsvClick() {
    CsvSaveDialog->selectFile(QStringLiteral("ledgerix-history.csv"));
    if (CsvSaveDialog->exec() != QDialog::Accepted) return;
    const QStringList chosen = CsvSaveDialog->selectedFiles();
    if (chosen.isEmpty()) return;
    const QString path = chosen.first();
    const auto say = [this](const QString& text) {
        CsvLabel->setText(text);
        CsvLabel->show();
    };
    const QString failed = QString::fromUtf8("CSV не сохранён: ");

    // Written beside the chosen name and renamed over it only once whole: a failure leaves
    // no half file, and an old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        say(failed + file.errorString());
        return;
    }
    const Look look = LookAtHive(kExportWaitMs);
    if (look.source != Source::Ours) {
        file.cancelWriting();
        say(failed + QString::fromUtf8(look.source == Source::Busy
                                           ? "история занята другой программой."
                                           : "историю нельзя прочитать."));
        return;
    }
    registry::History history(*look.hive);
    const bool written =
        WriteHistoryCsv(history, DayKey(shownFirstDay_), "", [&file](std::string_view piece) {
            return file.write(piece.data(), static_cast<qint64>(piece.size())) ==
                   static_cast<qint64>(piece.size());
        });
    if (!written) {
        const QString why = file.error() != QFileDevice::NoError
                                ? file.errorString()
                                : QString::fromUtf8("историю не удалось прочитать целиком.");
        file.cancelWriting();
        say(failed + why);
        return;
    }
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
