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
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <algorithm>

#include "core/mode_selection.h"
#include "core/window_beside.h"
#include "platform/file_system.h"
#include "ui/application.h"

namespace ledgerix {

namespace {

// The window's geometry at 96 dpi.
constexpr int kClientWidth = 470;
constexpr int kClientHeight = 759;  // with "Баланс из модема" below the others
constexpr int kLeastRubDay = 0;
constexpr int kMostRubDay = 300;
// The status line: in the labels' column, below the modem's section.
constexpr int kStatusLeft = 32;
constexpr int kStatusTop = 656;
constexpr int kStatusGap = 8;  // above the Save button

// A label at its place (given at 96 dpi), as large as its text needs: the design sizes were
// made for another font, and a label cut short would hide part of a Russian word.
QLabel* PlaceLabel(QWidget* parent, const WindowScale& scale, const char* name, int left, int top,
                   const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(scale.Point(left, top));
    label->adjustSize();
    return label;
}

// What a screen reader says for a control: its name, and on asking, what it is for.
void Describe(QWidget* control, const char* name, const char* description) {
    control->setAccessibleName(QString::fromUtf8(name));
    control->setAccessibleDescription(QString::fromUtf8(description));
}

}  // namespace

SettingsWindow::SettingsWindow(Application& application, int storeTries)
    : application_(application),
      scale_(WindowScale::OfScreen(application.services())),
      storeTries_(storeTries) {
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(QString::fromUtf8("Ledgerix: Настройки"));

    KAMLogFileLabel = PlaceLabel(this, scale_, "KAMLogFileLabel", 8, 8, "Путь к KAM лог файлу:");

    LogPathEdit = new QLineEdit(this);
    LogPathEdit->setObjectName(QStringLiteral("logPathEdit"));
    LogPathEdit->setReadOnly(true);
    LogPathEdit->setGeometry(scale_.Rect(32, 48, 280, 23));

    BrowseButton = new QPushButton(QString::fromUtf8("Найти ..."), this);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    BrowseButton->setGeometry(scale_.Rect(328, 48, 120, 32));

    WarningLabel =
        PlaceLabel(this, scale_, "WarningLabel", 32, 112, "ВНИМАНИЕ! Файл будет перезаписан!");
    BeWarnedLabel = PlaceLabel(this, scale_, "BeWarnedLabel", 176, 144, "Осторожнее!");

    RubDaySpinEdit = new QSpinBox(this);
    RubDaySpinEdit->setObjectName(QStringLiteral("RubDaySpinEdit"));
    RubDaySpinEdit->setRange(kLeastRubDay, kMostRubDay);  // setValue clamps to this range
    RubDaySpinEdit->setSingleStep(1);
    RubDaySpinEdit->move(scale_.Point(32, 200));
    RubDaySpinEdit->setFixedSize(scale_.Size(122, 72));

    RubPerDayLabel = PlaceLabel(this, scale_, "RubPerDayLabel", 176, 207, "рублей/день");
    ZeroIgnoreLabel = PlaceLabel(this, scale_, "ZeroIgnoreLabel", 178, 231, "(0 - игнорируем)");

    // Right under the budget, a row of its own; the about lines follow one row lower.
    MirrorCheckBox =
        new QCheckBox(QString::fromUtf8("Дублировать в уведомления рабочего стола"), this);
    MirrorCheckBox->setObjectName(QStringLiteral("MirrorCheckBox"));
    MirrorCheckBox->move(scale_.Point(32, 288));
    MirrorCheckBox->adjustSize();

    InfoLabel1 = PlaceLabel(this, scale_, "InfoLabel1", 32, 328, "Разработка: команда Ledgerix");
    VersionLabel = PlaceLabel(this, scale_, "VersionLabel", 32, 360, "Версия:");
    InfoLabel2 =
        PlaceLabel(this, scale_, "InfoLabel2", 32, 392, "Условия распространения: \"как есть\"");

    // Beside the about lines, under "Найти ...", as wide as it.
    HistoryButton = new QPushButton(QString::fromUtf8("История…"), this);
    HistoryButton->setObjectName(QStringLiteral("HistoryButton"));
    HistoryButton->setGeometry(scale_.Rect(328, 328, 120, 32));

    SaveButton = new QPushButton(QString::fromUtf8("Сохранить настройки"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));

    // Placed with the Save button, in the free space above it; shown only when it has a say.
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    StatusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StatusLabel->hide();

    CreateModemSection();

    retryTimer_ = new QTimer(this);
    retryTimer_->setSingleShot(true);
    retryTimer_->setInterval(kRetryMs);

    // The platform's own look aside, Qt's dialog is the one that honours every option here
    // (hidden files among them) on every desktop.
    LogFileOpenDialog = new QFileDialog(this);
    LogFileOpenDialog->setObjectName(QStringLiteral("logFileOpenDialog"));
    LogFileOpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    LogFileOpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    LogFileOpenDialog->setFileMode(QFileDialog::ExistingFile);  // an existing file in an
                                                                // existing folder
    LogFileOpenDialog->setFilter(LogFileOpenDialog->filter() | QDir::Hidden);
    LogFileOpenDialog->setSizeGripEnabled(true);

    setTabOrder(LogPathEdit, BrowseButton);
    setTabOrder(BrowseButton, SaveButton);
    setTabOrder(SaveButton, RubDaySpinEdit);
    setTabOrder(RubDaySpinEdit, MirrorCheckBox);
    setTabOrder(MirrorCheckBox, HistoryButton);
    setTabOrder(HistoryButton, ModemCombo);
    setTabOrder(ModemCombo, CodeEdit);
    setTabOrder(CodeEdit, IntervalCombo);
    setTabOrder(IntervalCombo, CheckButton);
    setTabOrder(CheckButton, PatternEdit);

    Describe(this, "Ledgerix: Настройки", "Настройки уведомлений Ledgerix о балансе");
    Describe(KAMLogFileLabel, "Путь к KAM лог файлу:", "Подпись поля с путём к лог файлу");
    Describe(LogPathEdit, "Путь к KAM лог файлу",
             "Лог файл, в который программа дозвона пишет баланс; выбирается кнопкой «Найти»");
    Describe(BrowseButton, "Найти лог файл", "Открывает окно выбора лог файла");
    Describe(WarningLabel, "ВНИМАНИЕ! Файл будет перезаписан!",
             "Прочитанные строки удаляются из лог файла");
    Describe(BeWarnedLabel, "Осторожнее!", "Предупреждение о лог файле");
    Describe(RubDaySpinEdit, "Дневной бюджет, рублей в день",
             "От 0 до 300 рублей в день; 0 — бюджет не учитывается");
    Describe(RubPerDayLabel, "рублей/день", "Единица дневного бюджета");
    Describe(ZeroIgnoreLabel, "(0 - игнорируем)", "Бюджет 0 не учитывается");
    Describe(MirrorCheckBox, "Дублировать в уведомления рабочего стола",
             "Каждое уведомление о балансе отправляется и в уведомления рабочего стола: его "
             "читает экранный диктор, и оно остаётся в списке уведомлений. Пока настройка не "
             "сохранена, это делается, когда работает экранный диктор");
    Describe(InfoLabel1, "Разработка: команда Ledgerix", "О программе");
    Describe(VersionLabel, "Версия:", "Версия программы");
    Describe(InfoLabel2, "Условия распространения: \"как есть\"", "Условия распространения");
    Describe(HistoryButton, "История", "Открывает окно истории баланса и трат");
    Describe(SaveButton, "Сохранить настройки", "Сохраняет настройки и закрывает окно");
    Describe(StatusLabel, "Состояние", "Что окно делает с хранилищем настроек, или что не удалось");
    Describe(LogFileOpenDialog, "Выбор лог файла", "Выберите лог файл программы дозвона");
    Describe(ModemSectionLabel, "Баланс из модема", "Баланс из модема через ModemManager");
    Describe(ModemLabel, "Модем:", "Подпись списка модемов");
    Describe(ModemCombo, "Модем",
             "Модемы, которые знает ModemManager: производитель, модель и оператор");
    Describe(CodeLabel, "Код USSD:", "Подпись поля кода USSD");
    Describe(CodeEdit, "Код USSD",
             "Код запроса баланса у оператора; пустое поле: код для оператора неизвестен");
    Describe(IntervalLabel, "Опрос:", "Подпись выбора интервала опроса");
    Describe(IntervalCombo, "Интервал опроса", "Как часто спрашивать баланс у модема");
    Describe(CheckButton, "Проверить баланс", "Спрашивает баланс у модема сейчас");
    Describe(CheckResultLabel, "Ответ оператора", "Ответ оператора и найденные в нём сумма и дата");
    Describe(PatternLabel, "Шаблон суммы:", "Подпись поля шаблона суммы");
    Describe(PatternEdit, "Шаблон суммы",
             "Регулярное выражение, первая группа которого находит сумму в ответе оператора");

    setMinimumSize(scale_.Size(kClientWidth, kClientHeight));
    resize(scale_.Size(kClientWidth, kClientHeight));
    PlaceSaveButton();

    connect(BrowseButton, &QPushButton::clicked, this, &SettingsWindow::BrowseButtonClick);
    connect(SaveButton, &QPushButton::clicked, this, &SettingsWindow::SaveButtonClick);
    connect(HistoryButton, &QPushButton::clicked, this, &SettingsWindow::HistoryButtonClick);
    // The user's once clicked (or toggled from the keyboard), whatever it was before.
    connect(MirrorCheckBox, &QCheckBox::clicked, this, [this] { mirrorGiven_ = true; });
    connect(retryTimer_, &QTimer::timeout, this, [this] {
        if (job_ == Job::Reading) TryReading();
        if (job_ == Job::Saving) TrySaving();
    });
    // The budget is the user's once changed by hand, or typed in, even as the number it was.
    const auto budgetGiven = [this] {
        if (!filling_) rubDayGiven_ = true;
    };
    connect(RubDaySpinEdit, &QSpinBox::valueChanged, this, budgetGiven);
    if (auto* typing = RubDaySpinEdit->findChild<QLineEdit*>()) {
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

void SettingsWindow::BrowseButtonClick() {
    const int answer = LogFileOpenDialog->exec();
    // Enter in the dialog's file name box can leave the box's completion list on the screen
    // after the dialog has gone; it belongs to the dialog and goes with it.
    for (QCompleter* completer : LogFileOpenDialog->findChildren<QCompleter*>()) {
        completer->popup()->hide();
    }
    if (answer != QDialog::Accepted) return;
    const QStringList chosen = LogFileOpenDialog->selectedFiles();
    if (chosen.isEmpty()) return;
    LogPathEdit->setText(chosen.first());
    logPathGiven_ = true;
}

// A program of its own, so that the settings window goes on as it was and either may be
// closed first.
void SettingsWindow::HistoryButtonClick() {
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

void SettingsWindow::FormClose() {
    application_.EndProcess(0);
}

std::string SettingsWindow::LogPathEditText() const {
    return QFile::encodeName(LogPathEdit->text()).toStdString();
}

std::int32_t SettingsWindow::RubDaySpinValue() const {
    return RubDaySpinEdit->value();
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    FormClose();
}

void SettingsWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    firstFrame_.Painted();
}

void SettingsWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceSaveButton();
}

// Along the bottom edge across the whole width, as tall as the button wants to be; the
// status line below the last label, down to the button, as wide as the labels' column allows.
void SettingsWindow::PlaceSaveButton() {
    const int height = SaveButton->sizeHint().height();
    SaveButton->setGeometry(0, this->height() - height, width(), height);
    const int left = scale_.Px(kStatusLeft);
    const int top = scale_.Px(kStatusTop);
    StatusLabel->setGeometry(left, top, width() - 2 * left,
                             std::max(0, SaveButton->y() - scale_.Px(kStatusGap) - top));
}

}  // namespace ledgerix
