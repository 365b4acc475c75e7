// The settings window's "Баланс из модема": the modems ModemManager knows (followed while the
// window is open), the USSD code looked up for the operator, the interval of the poller,
// "Проверить баланс" and what Save does with it all. Everything that talks to the modem is
// ledgerix-ussd itself, run as a child process: the window never waits on the modem or the
// bus, and the tool and the window share one request, one look-up and one shortcut.

#include <QByteArray>
#include <QComboBox>
#include <QDBusConnection>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <string>

#include "core/mode_selection.h"
#include "core/settings_form.h"
#include "core/sibling_program.h"
#include "core/ussd_check.h"
#include "core/ussd_settings.h"
#include "platform/file_system.h"
#include "platform/qt/modem_list.h"
#include "ui/application.h"
#include "ui/placed_label.h"
#include "ui/settings_window.h"

namespace ledgerix {

namespace {

// In the added block, under the mirror's box (core/settings_fit), in the labels' column; the
// fields in a column of their own.
constexpr int kSectionTop = 48;  // at 96 dpi, as every place here
// The section ends at x = 448 in each row that reaches the right side: 136 + 312 for the modem
// list, 288 + 160 for the button, 32 + 416 for the result, 152 + 296 for the pattern. A change
// here needs those widths changed too.
constexpr int kFieldLeft = 136;
// A field is 26 high, so this leaves 8 between rows.
constexpr int kRowStep = 34;

QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QStringList Arguments(const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments) list << Text(argument);
    return list;
}

}  // namespace

template <typename Field>
Field* SettingsWindow::PlaceRow(QLabel*& label, const char* labelName, const char* text,
                                const char* fieldName, int left, int top, int width) {
    label =
        PlaceLabel(content_, scale_, labelName, fit_.addedLeft + 32, fit_.addedTop + top + 4, text);
    auto* field = new Field(content_);
    field->setObjectName(QString::fromLatin1(fieldName));
    field->setGeometry(AddedRect(left, top, width, 26));
    return field;
}

void SettingsWindow::CreateModemSection() {
    modemSectionLabel_ = PlaceLabel(content_, scale_, "ModemSectionLabel", fit_.addedLeft + 8,
                                    fit_.addedTop + kSectionTop, "Баланс из модема");
    QFont bold = modemSectionLabel_->font();
    bold.setBold(true);
    modemSectionLabel_->setFont(bold);
    modemSectionLabel_->adjustSize();

    int top = kSectionTop + 28;
    modemCombo_ = PlaceRow<QComboBox>(modemLabel_, "ModemLabel", "Модем:", "ModemCombo", kFieldLeft,
                                      top, 312);

    top += kRowStep;
    codeEdit_ =
        PlaceRow<QLineEdit>(codeLabel_, "CodeLabel", "Код USSD:", "CodeEdit", kFieldLeft, top, 136);
    codeEdit_->setPlaceholderText(QString::fromUtf8("код неизвестен"));
    codeEdit_->setMaxLength(160);

    top += kRowStep;
    intervalCombo_ = PlaceRow<QComboBox>(intervalLabel_, "IntervalLabel", "Опрос:", "IntervalCombo",
                                         kFieldLeft, top, 136);
    for (const UssdIntervalChoice& choice : kUssdIntervalChoices) {
        intervalCombo_->addItem(QString::fromUtf8(choice.label), choice.minutes);
    }

    checkButton_ = new QPushButton(QString::fromUtf8("Проверить баланс"), content_);
    checkButton_->setObjectName(QStringLiteral("CheckButton"));
    checkButton_->setGeometry(AddedRect(288, top - 3, 160, 32));

    top += kRowStep + 4;
    checkResultLabel_ = new QLabel(content_);
    checkResultLabel_->setObjectName(QStringLiteral("CheckResultLabel"));
    checkResultLabel_->setWordWrap(true);
    checkResultLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    checkResultLabel_->setTextFormat(Qt::PlainText);
    checkResultLabel_->setGeometry(AddedRect(32, top, 416, 64));

    top += 68;
    patternEdit_ = PlaceRow<QLineEdit>(patternLabel_, "PatternLabel",
                                       "Шаблон суммы:", "PatternEdit", kFieldLeft + 16, top, 296);
    patternEdit_->setPlaceholderText(QString::fromUtf8("например: Баланс:? ([0-9,.]+)"));
    patternLabel_->hide();
    patternEdit_->hide();

    modems_ = new ModemList(QDBusConnection::systemBus(), this);
    connect(modems_, &ModemList::Changed, this, &SettingsWindow::FillModems);
    connect(modemCombo_, &QComboBox::currentIndexChanged, this, [this] { LookUpCode(); });
    connect(codeEdit_, &QLineEdit::textEdited, this, [this] {
        code_.Give();
        ussd_.Give();
    });
    connect(intervalCombo_, &QComboBox::activated, this, [this] { ussd_.Give(); });
    connect(patternEdit_, &QLineEdit::textEdited, this, [this] {
        ussd_.Give();
        CheckPattern();
    });
    connect(checkButton_, &QPushButton::clicked, this, &SettingsWindow::CheckBalance);
    FillModems();
    modems_->Start();
}

void SettingsWindow::FillModems() {
    const QString chosen = modemCombo_->currentData().toString();
    const QSignalBlocker quiet(modemCombo_);
    modemCombo_->clear();
    for (const ModemList::Modem& modem : modems_->modems()) {
        modemCombo_->addItem(ModemTitle(modem), modem.path);
    }
    if (modemCombo_->count() == 0) {
        modemCombo_->addItem(QString::fromUtf8("нет модема"), QString());
    } else if (const int again = modemCombo_->findData(chosen); again >= 0) {
        modemCombo_->setCurrentIndex(again);
    }
    modemCombo_->setEnabled(!modems_->modems().isEmpty());
    LookUpCode();
}

// Empty when this program's own path is unknown or the tool isn't beside it; callers test for that
// before they start anything.
QString SettingsWindow::UssdProgram() const {
    const std::string self = application_.services().files->ExecutablePath();
    if (self.empty()) return {};
    return QFile::decodeName(QByteArray::fromStdString(
        FindSiblingProgram(self, "ledgerix-ussd", *application_.services().files)));
}

// The operator's own code fills the field unless the user typed one or one was stored;
// the look-up is the tool's, from the provider database, for the chosen modem's operator.
void SettingsWindow::LookUpCode() {
    if (code_.Given() || !ussd_.Known() || !ussdStored_.code.empty()) return;
    const QString path = modemCombo_->currentData().toString();
    const ModemList::Modem modem = modems_->modems().value(path);
    if (path.isEmpty() || modem.operatorCode.isEmpty()) return;
    const QString program = UssdProgram();
    if (program.isEmpty()) return;
    lookup_ = new QProcess(this);
    QProcess* const asked = lookup_;
    connect(asked, &QProcess::finished, this, [this, asked, modem] {
        asked->deleteLater();
        if (lookup_ != asked) return;
        lookup_ = nullptr;
        if (code_.Given() || modemCombo_->currentData().toString() != modem.path) return;
        const LookupView found =
            ViewLookup(ParseUssdCheck(asked->readAllStandardOutput().toStdString()),
                       modem.operatorName.toStdString());
        codeEdit_->setText(found.code ? Text(*found.code) : QString());
        if (found.line) checkResultLabel_->setText(Text(*found.line));
    });
    asked->start(program, {QStringLiteral("--lookup"), modem.operatorCode});
}

UssdChoice SettingsWindow::Choice() const {
    UssdChoice choice;
    choice.code = codeEdit_->text().trimmed().toStdString();
    choice.modemPath = modemCombo_->currentData().toString().toStdString();
    choice.firstModem = modemCombo_->currentIndex() <= 0;
    choice.pattern = patternEdit_->text().toStdString();
    return choice;
}

void SettingsWindow::CheckBalance() {
    if (check_ != nullptr) return;
    const QString program = UssdProgram();
    if (program.isEmpty()) {
        checkResultLabel_->setText(
            QString::fromUtf8("Программа ledgerix-ussd не найдена рядом с ledgerix."));
        return;
    }
    if (const auto refusal = CheckRefusal(codeEdit_->text().trimmed().toStdString())) {
        checkResultLabel_->setText(Text(*refusal));
        return;
    }
    check_ = new QProcess(this);
    QProcess* const asked = check_;
    connect(asked, &QProcess::finished, this, [this, asked] {
        asked->deleteLater();
        check_ = nullptr;
        checkButton_->setEnabled(true);
        ShowCheck(QString::fromUtf8(asked->readAllStandardOutput()));
    });
    connect(asked, &QProcess::errorOccurred, this, [this, asked](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        asked->deleteLater();
        check_ = nullptr;
        checkButton_->setEnabled(true);
        checkResultLabel_->setText(QString::fromUtf8("Программа ledgerix-ussd не запустилась."));
    });
    checkButton_->setEnabled(false);
    checkResultLabel_->setText(QString::fromUtf8("Запрос баланса…"));
    asked->start(program, Arguments(CheckArguments(Choice())));
}

// The reply and what was found in it; when no amount was, the field for the pattern.
void SettingsWindow::ShowCheck(const QString& output) {
    const CheckView view =
        ViewCheck(ParseUssdCheck(output.toStdString()), OperatorName().toStdString(), separators_);
    if (view.reply) lastReply_ = Text(*view.reply);
    if (view.askPattern) {
        patternLabel_->show();
        patternEdit_->show();
    }
    checkResultLabel_->setText(Text(view.text));
}

QString SettingsWindow::OperatorName() const {
    return modems_->modems().value(modemCombo_->currentData().toString()).operatorName;
}

// The reply is read again by the tool with the pattern as typed: no new request.
void SettingsWindow::CheckPattern() {
    if (lastReply_.isEmpty() || check_ != nullptr) return;
    const QString program = UssdProgram();
    if (program.isEmpty()) return;
    auto* reading = new QProcess(this);
    connect(reading, &QProcess::finished, this, [this, reading] {
        reading->deleteLater();
        // Only the answer to what the field holds now counts.
        if (reading->property("pattern").toString() != patternEdit_->text()) return;
        ShowCheck(QString::fromUtf8(reading->readAllStandardOutput()));
    });
    reading->setProperty("pattern", patternEdit_->text());
    reading->start(program, Arguments(ReadAgainArguments(lastReply_.toStdString(),
                                                         patternEdit_->text().toStdString())));
}

std::int32_t SettingsWindow::IntervalMinutes() const {
    return intervalCombo_->currentData().toInt();
}

UssdSettings SettingsWindow::ModemSettings() const {
    UssdSettings settings;
    settings.code = codeEdit_->text().trimmed().toStdU16String();
    settings.pattern = patternEdit_->text().toStdU16String();
    settings.intervalMinutes = IntervalMinutes();
    settings.stored = true;
    return settings;
}

// With an interval: the shortcut as `ledgerix-ussd --install-autostart` writes it (the tool
// writes it), then the poller now and the service, unless it runs (a second one ends at once,
// its lock held by the first). "выключено": the shortcut goes and the poller ends.
void SettingsWindow::ApplyModemChoice(PollerAfterSave poller) {
    const QString program = UssdProgram();
    if (program.isEmpty()) {
        ShowStatus(
            "Настройки сохранены, но программа ledgerix-ussd не найдена рядом с ledgerix: "
            "опрос модема не запущен.");
        saveButton_->setEnabled(true);
        return;
    }
    const QStringList arguments =
        Arguments(AutostartArguments(poller, Choice(), IntervalMinutes()));
    auto* tool = new QProcess(this);
    connect(tool, &QProcess::finished, this, [this, tool] { FinishModemChoice(tool); });
    connect(tool, &QProcess::errorOccurred, this, [this, tool](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) FinishModemChoice(tool);
    });
    saveButton_->setEnabled(false);
    tool->start(program, arguments);
}

void SettingsWindow::FinishModemChoice(QProcess* done) {
    done->deleteLater();
    if (done->exitStatus() != QProcess::NormalExit || done->exitCode() != 0) {
        // The tool's own line says why; the settings themselves are stored.
        const QString said = QString::fromUtf8(done->readAllStandardError()).trimmed();
        statusLabel_->setText(
            QString::fromUtf8("Настройки сохранены, но автозапуск опроса модема не "
                              "изменён: ") +
            said.section(u'\n', -1));
        statusLabel_->show();
        saveButton_->setEnabled(true);
        return;
    }
    if (IntervalMinutes() > 0) {
        const QString program = UssdProgram();
        QProcess::startDetached(program, Arguments(EveryArguments(Choice(), IntervalMinutes())));
        const QString self = QFile::decodeName(
            QByteArray::fromStdString(application_.services().files->ExecutablePath()));
        QProcess::startDetached(self,
                                {QString::fromUtf8(kServiceSwitch.data(),
                                                   static_cast<qsizetype>(kServiceSwitch.size()))});
    }
    application_.EndProcess(0);
}

}  // namespace ledgerix
