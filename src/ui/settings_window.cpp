#include "ui/settings_window.h"

#include <QAbstractItemView>
#include <QByteArray>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QProcess>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "core/mode_selection.h"
#include "core/service_state.h"
#include "core/settings_fit.h"
#include "core/window_beside.h"
#include "platform/file_system.h"
#include "platform/screen.h"
#include "ui/application.h"
#include "ui/placed_label.h"

namespace ledgerix {

namespace {

constexpr int kLeastRubDay = 0;
constexpr int kMostRubDay = 300;
// The least the window may be made, at 96 dpi: Save and a little of the rest.
constexpr int kLeastWidth = 200;
constexpr int kLeastScrolling = 64;

// The tooltip of the log's path: what the KAM log is, for someone who never met one.
constexpr const char* kLogPathTip =
    "Лог файл, который пишет программа дозвона KAM: строка на каждый звонок, с балансом и "
    "датой оплаты.";

// What a screen reader says for a control: its name, and on asking, what it is for.
void Describe(QWidget* control, const char* name, const char* description) {
    control->setAccessibleName(QString::fromUtf8(name));
    control->setAccessibleDescription(QString::fromUtf8(description));
}

}  // namespace

SettingsWindow::SettingsWindow(Application& application, std::string hivePath, int storeTries)
    : application_(application),
      scale_(WindowScale::OfScreen(application.services())),
      separators_(CaptureSeparators(*application.services().locale)),
      storeTries_(storeTries),
      briefWait_{kTryWaitMs, std::move(hivePath)} {
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(QString::fromUtf8("Ledgerix: Настройки"));

    saveButton_ = new QPushButton(QString::fromUtf8("Сохранить настройки"), this);
    saveButton_->setObjectName(QStringLiteral("SaveButton"));
    // Placed with the Save button, above it; shown only when it has a say.
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("StatusLabel"));
    statusLabel_->setWordWrap(true);
    statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    statusLabel_->hide();

    const ScreenArea area = application.services().screen != nullptr
                                ? application.services().screen->Available()
                                : ScreenArea{0, 0, kFallbackScreenWidth, kFallbackScreenHeight};
    fitInput_.available = {area.left, area.top, area.width, area.height};
    fitInput_.saveHeight = saveButton_->sizeHint().height();
    fitInput_.scrollBarExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    fit_ = FitSettingsWindow(fitInput_, scale_.Rules());

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("SettingsScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);  // Tab goes to the controls; the area follows them
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("SettingsContent"));
    content_->setFixedSize(fit_.contentWidth, fit_.contentHeight);

    CreateSettingsSection();
    CreateModemSection();
    scroll_->setWidget(content_);
    CreateDialog();
    SetTabOrder();
    DescribeControls();

    retryTimer_ = new QTimer(this);
    retryTimer_->setSingleShot(true);
    retryTimer_->setInterval(kRetryMs);

    const int under = scale_.Px(kStatusGap + kStatusHeight + kStatusGap) + fitInput_.saveHeight;
    setMinimumSize(std::min(fit_.window.width, scale_.Px(kLeastWidth)),
                   std::min(fit_.window.height, under + scale_.Px(kLeastScrolling)));
    move(fit_.window.left, fit_.window.top);
    resize(fit_.window.width, fit_.window.height);
    PlaceParts();
    ConnectControls();
}

QRect SettingsWindow::AddedRect(int left, int top, int width, int height) const {
    return scale_.Rect(fit_.addedLeft + left, fit_.addedTop + top, width, height);
}

QPoint SettingsWindow::AddedPoint(int left, int top) const {
    return scale_.Point(fit_.addedLeft + left, fit_.addedTop + top);
}

// The log, the budget, the about lines and "История…" at their places; the mirror's box in
// the added block, above "Баланс из модема".
void SettingsWindow::CreateSettingsSection() {
    QWidget* const parent = content_;
    kamLogFileLabel_ = PlaceLabel(parent, scale_, "KAMLogFileLabel", 8, 8, "Путь к KAM лог файлу:");

    logPathEdit_ = new QLineEdit(parent);
    logPathEdit_->setObjectName(QStringLiteral("logPathEdit"));
    logPathEdit_->setReadOnly(true);
    logPathEdit_->setGeometry(scale_.Rect(32, 48, 280, 23));

    browseButton_ = new QPushButton(QString::fromUtf8("Найти ..."), parent);
    browseButton_->setObjectName(QStringLiteral("BrowseButton"));
    browseButton_->setGeometry(scale_.Rect(328, 48, 120, 32));

    warningLabel_ =
        PlaceLabel(parent, scale_, "WarningLabel", 32, 112, "ВНИМАНИЕ! Файл будет перезаписан!");
    beWarnedLabel_ = PlaceLabel(parent, scale_, "BeWarnedLabel", 176, 144, "Осторожнее!");

    rubDaySpinEdit_ = new QSpinBox(parent);
    rubDaySpinEdit_->setObjectName(QStringLiteral("RubDaySpinEdit"));
    rubDaySpinEdit_->setRange(kLeastRubDay, kMostRubDay);  // setValue clamps to this range
    rubDaySpinEdit_->setSingleStep(1);
    rubDaySpinEdit_->move(scale_.Point(32, 200));
    rubDaySpinEdit_->setFixedSize(scale_.Size(122, 72));

    rubPerDayLabel_ = PlaceLabel(parent, scale_, "RubPerDayLabel", 176, 207, "рублей/день");
    zeroIgnoreLabel_ = PlaceLabel(parent, scale_, "ZeroIgnoreLabel", 178, 231, "(0 - игнорируем)");

    infoLabel1_ = PlaceLabel(parent, scale_, "InfoLabel1", 32, 296, "Разработка: команда Ledgerix");
    versionLabel_ = PlaceLabel(parent, scale_, "VersionLabel", 32, 328, "Версия:");
    infoLabel2_ =
        PlaceLabel(parent, scale_, "InfoLabel2", 32, 360, "Условия распространения: \"как есть\"");

    // Beside the about lines, under "Найти ...", as wide as it.
    historyButton_ = new QPushButton(QString::fromUtf8("История…"), parent);
    historyButton_->setObjectName(QStringLiteral("HistoryButton"));
    historyButton_->setGeometry(scale_.Rect(328, 328, 120, 32));

    // The added block's first row.
    mirrorCheckBox_ =
        new QCheckBox(QString::fromUtf8("Дублировать в уведомления рабочего стола"), parent);
    mirrorCheckBox_->setObjectName(QStringLiteral("MirrorCheckBox"));
    mirrorCheckBox_->move(AddedPoint(32, 8));
    mirrorCheckBox_->adjustSize();
}

void SettingsWindow::CreateDialog() {
    // The platform's own look aside, Qt's dialog is the one that honours every option here
    // (hidden files among them) on every desktop.
    logFileOpenDialog_ = new QFileDialog(this);
    logFileOpenDialog_->setObjectName(QStringLiteral("logFileOpenDialog"));
    logFileOpenDialog_->setOption(QFileDialog::DontUseNativeDialog);
    logFileOpenDialog_->setAcceptMode(QFileDialog::AcceptOpen);
    logFileOpenDialog_->setFileMode(QFileDialog::ExistingFile);  // an existing file in an
                                                                 // existing folder
    logFileOpenDialog_->setFilter(logFileOpenDialog_->filter() | QDir::Hidden);
    logFileOpenDialog_->setSizeGripEnabled(true);
}

void SettingsWindow::SetTabOrder() {
    // As the controls are read: the first block top to bottom, a row left to right, then the
    // added block, Save last.
    QWidget* const order[] = {logPathEdit_,    browseButton_, rubDaySpinEdit_, historyButton_,
                              mirrorCheckBox_, modemCombo_,   codeEdit_,       intervalCombo_,
                              checkButton_,    patternEdit_,  saveButton_};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
    // Enter presses a button as Space does, though the window is no dialog.
    for (QPushButton* button : {browseButton_, historyButton_, checkButton_, saveButton_}) {
        button->setAutoDefault(true);
    }
}

void SettingsWindow::DescribeControls() {
    // Each control's name and description for a screen reader.
    const struct {
        QWidget* control;
        const char* name;
        const char* description;
    } descriptions[] = {
        {this, "Ledgerix: Настройки", "Настройки уведомлений Ledgerix о балансе"},
        {kamLogFileLabel_, "Путь к KAM лог файлу:", "Подпись поля с путём к лог файлу"},
        {logPathEdit_, "Путь к KAM лог файлу",
         "Лог файл, в который программа дозвона пишет баланс; выбирается кнопкой «Найти»"},
        {scroll_, "Настройки", "Настройки окна; прокручиваются, когда экран мал для них"},
        {content_, "Настройки", "Лог файл, бюджет, уведомления и баланс из модема"},
        {browseButton_, "Найти лог файл", "Открывает окно выбора лог файла"},
        {warningLabel_, "ВНИМАНИЕ! Файл будет перезаписан!",
         "Прочитанные строки удаляются из лог файла"},
        {beWarnedLabel_, "Осторожнее!", "Предупреждение о лог файле"},
        {rubDaySpinEdit_, "Дневной бюджет, рублей в день",
         "От 0 до 300 рублей в день; 0 — бюджет не учитывается"},
        {rubPerDayLabel_, "рублей/день", "Единица дневного бюджета"},
        {zeroIgnoreLabel_, "(0 - игнорируем)", "Бюджет 0 не учитывается"},
        {mirrorCheckBox_, "Дублировать в уведомления рабочего стола",
         "Каждое уведомление о балансе отправляется и в уведомления рабочего стола: его "
         "читает экранный диктор, и оно остаётся в списке уведомлений. Пока настройка не "
         "сохранена, это делается, когда работает экранный диктор"},
        {infoLabel1_, "Разработка: команда Ledgerix", "О программе"},
        {versionLabel_, "Версия:", "Версия программы"},
        {infoLabel2_, "Условия распространения: \"как есть\"", "Условия распространения"},
        {historyButton_, "История", "Открывает окно истории баланса и трат"},
        {saveButton_, "Сохранить настройки", "Сохраняет настройки и закрывает окно"},
        {statusLabel_, "Состояние", "Что окно делает с хранилищем настроек, или что не удалось"},
        {logFileOpenDialog_, "Выбор лог файла", "Выберите лог файл программы дозвона"},
        {modemSectionLabel_, "Баланс из модема", "Баланс из модема через ModemManager"},
        {modemLabel_, "Модем:", "Подпись списка модемов"},
        {modemCombo_, "Модем",
         "Модемы, которые знает ModemManager: производитель, модель и оператор"},
        {codeLabel_, "Код USSD:", "Подпись поля кода USSD"},
        {codeEdit_, "Код USSD",
         "Код запроса баланса у оператора; пустое поле: код для оператора неизвестен"},
        {intervalLabel_, "Опрос:", "Подпись выбора интервала опроса"},
        {intervalCombo_, "Интервал опроса", "Как часто спрашивать баланс у модема"},
        {checkButton_, "Проверить баланс", "Спрашивает баланс у модема сейчас"},
        {checkResultLabel_, "Ответ оператора", "Ответ оператора и найденные в нём сумма и дата"},
        {patternLabel_, "Шаблон суммы:", "Подпись поля шаблона суммы"},
        {patternEdit_, "Шаблон суммы",
         "Регулярное выражение, первая группа которого находит сумму в ответе оператора"},
    };
    for (const auto& d : descriptions) Describe(d.control, d.name, d.description);
    kamLogFileLabel_->setToolTip(QString::fromUtf8(kLogPathTip));
    logPathEdit_->setToolTip(QString::fromUtf8(kLogPathTip));
}

void SettingsWindow::ConnectControls() {
    connect(browseButton_, &QPushButton::clicked, this, &SettingsWindow::ChooseLogFile);
    connect(saveButton_, &QPushButton::clicked, this, &SettingsWindow::Save);
    connect(historyButton_, &QPushButton::clicked, this, &SettingsWindow::OpenHistory);
    // The user's once clicked (or toggled from the keyboard), whatever it was before.
    connect(mirrorCheckBox_, &QCheckBox::clicked, this, [this] { mirror_.Give(); });
    connect(retryTimer_, &QTimer::timeout, this, [this] {
        if (job_ == Job::Reading) TryReading();
        if (job_ == Job::Saving) TrySaving();
    });
    // The budget is the user's once changed by hand, or typed in, even as the number it was.
    const auto budgetGiven = [this] {
        if (!filling_) rubDay_.Give();
    };
    connect(rubDaySpinEdit_, &QSpinBox::valueChanged, this, budgetGiven);
    if (auto* typing = rubDaySpinEdit_->findChild<QLineEdit*>()) {
        connect(typing, &QLineEdit::textEdited, this, budgetGiven);
    }
}

// The modem's child processes may still run: none of them calls back into a window that is
// going, and none outlives it.
SettingsWindow::~SettingsWindow() {
    for (QProcess* process : findChildren<QProcess*>()) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished(kTryWaitMs);
    }
}

void SettingsWindow::ChooseLogFile() {
    const int answer = logFileOpenDialog_->exec();
    // Enter in the dialog's file name box can leave the box's completion list on the screen
    // after the dialog has gone; it belongs to the dialog and goes with it.
    for (QCompleter* completer : logFileOpenDialog_->findChildren<QCompleter*>()) {
        completer->popup()->hide();
    }
    if (answer != QDialog::Accepted) return;
    const QStringList chosen = logFileOpenDialog_->selectedFiles();
    if (chosen.isEmpty()) return;
    logPathEdit_->setText(chosen.first());
    logPath_.Give();
}

// A program of its own, so that the settings window goes on as it was and either may be
// closed first.
void SettingsWindow::OpenHistory() {
    const QString program = QFile::decodeName(
        QByteArray::fromStdString(application_.services().files->ExecutablePath()));
    const QRect frame = frameGeometry();
    if (!QProcess::startDetached(
            program, {QString::fromUtf8(kHistorySwitch.data(),
                                        static_cast<qsizetype>(kHistorySwitch.size())),
                      QString::fromStdString(
                          BesideOption({frame.x(), frame.y(), frame.width(), frame.height()}))})) {
        ShowStatus("Окно истории не открылось.");
    }
}

void SettingsWindow::EndWithoutSaving() {
    application_.EndProcess(0);
}

std::string SettingsWindow::LogPathEditText() const {
    return QFile::encodeName(logPathEdit_->text()).toStdString();
}

std::int32_t SettingsWindow::RubDaySpinValue() const {
    return rubDaySpinEdit_->value();
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    EndWithoutSaving();
}

void SettingsWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    firstFrame_.Painted();
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FitFrame();
    // A window manager frames the window a little after it is shown.
    QTimer::singleShot(0, this, &SettingsWindow::FitFrame);
}

void SettingsWindow::FitFrame() {
    const QSize frame = frameGeometry().size() - size();
    if (frame.width() == fitInput_.frameWidth && frame.height() == fitInput_.frameHeight) return;
    fitInput_.frameWidth = frame.width();
    fitInput_.frameHeight = frame.height();
    fit_ = FitSettingsWindowAs(fit_.arrangement, fitInput_, scale_.Rules());
    move(fit_.window.left, fit_.window.top);
    resize(fit_.window.width, fit_.window.height);
}

void SettingsWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceParts();
}

// Save along the bottom edge across the whole width, as tall as the button wants to be; the
// status line above it; the rest scrolls.
void SettingsWindow::PlaceParts() {
    const SettingsParts parts =
        PlaceSettingsParts(width(), height(), saveButton_->sizeHint().height(), scale_.Rules());
    const auto rect = [](const ScaledRect& r) { return QRect(r.left, r.top, r.width, r.height); };
    saveButton_->setGeometry(rect(parts.save));
    statusLabel_->setGeometry(rect(parts.status));
    scroll_->setGeometry(rect(parts.scrolling));
}

}  // namespace ledgerix
