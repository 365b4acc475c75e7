// The settings window and the hive: reading the settings when the window opens and storing
// them on Save, each as short tries on a timer, so that a hive held by another process never
// stops the window.

#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <string>

#include "core/ussd_failure.h"
#include "core/version.h"
#include "store/autostart.h"
#include "store/dialer_log.h"
#include "store/settings_store.h"
#include "store/store_key.h"
#include "store/ussd_store.h"
#include "ui/application.h"
#include "ui/desktop_notifications.h"
#include "ui/modem_list.h"
#include "ui/settings_window.h"

namespace ledgerix {

using store::StoreStatus;

namespace {

constexpr const char* kReading = "Чтение настроек…";
constexpr const char* kReadFailed =
    "Настройки не удалось прочитать: хранилище занято другой программой. Сохранится только "
    "то, что вы измените.";
constexpr const char* kSaving = "Сохранение настроек…";
constexpr const char* kSaveFailed =
    "Настройки не сохранены: хранилище занято другой программой. Попробуйте сохранить ещё "
    "раз.";
constexpr const char* kSaveRefused = "Настройки не сохранены: хранилище недоступно для записи.";
constexpr const char* kNoSource =
    "Настройки не сохранены: выберите файл журнала кнопкой «Найти ...» или включите опрос "
    "модема в разделе «Баланс из модема».";
constexpr const char* kNoDefaultLog =
    "Настройки не сохранены: не удалось создать журнал для баланса из модема.";
constexpr const char* kBadCode =
    "Настройки не сохранены: код USSD набирается цифрами, * и #, "
    "например *100#.";

}  // namespace

void SettingsWindow::FormCreate() {
    VersionLabel->setText(QString::fromUtf8("Версия: ") + QString::fromUtf8(kVersion));
    VersionLabel->adjustSize();
    VersionLabel->setAccessibleName(VersionLabel->text());
    job_ = Job::Reading;
    triesLeft_ = storeTries_;
    TryReading();
}

// A setting read fills its field unless the user has set that field meanwhile; an absent one
// (or a hive that is none of ours) is known too, as its default.
void SettingsWindow::TryReading() {
    bool busy = false;
    if (!logPathKnown_) {
        std::string path;
        busy =
            ReadLogPath(path, *application_.services().codePage, briefWait_) == StoreStatus::Busy;
        if (!busy) {
            logPathKnown_ = true;
            // Shown as stored, whether or not the file is still there.
            if (!logPathGiven_) {
                LogPathEdit->setText(QFile::decodeName(QByteArray::fromStdString(path)));
            }
        }
    }
    if (!busy && !ussdKnown_) {
        UssdSettings ussd;
        busy = ReadUssdSettings(ussd, briefWait_) == StoreStatus::Busy;
        if (!busy) {
            ussdKnown_ = true;
            ussdStored_ = ussd;
            if (!ussdGiven_) {
                if (!ussd.code.empty()) CodeEdit->setText(QString::fromStdU16String(ussd.code));
                PatternEdit->setText(QString::fromStdU16String(ussd.pattern));
                PatternLabel->setVisible(!ussd.pattern.empty());
                PatternEdit->setVisible(!ussd.pattern.empty());
                const int interval = IntervalCombo->findData(ussd.intervalMinutes);
                if (interval >= 0) IntervalCombo->setCurrentIndex(interval);
            }
            LookUpCode();
        }
    }
    if (!busy && !rubDayKnown_) {
        std::int32_t rubDay = 0;
        busy = ReadRubDay(rubDay, briefWait_) == StoreStatus::Busy;
        if (!busy) {
            rubDayKnown_ = true;
            if (!rubDayGiven_) {
                filling_ = true;
                RubDaySpinEdit->setValue(rubDay);  // clamped to the field's range
                filling_ = false;
            }
        }
    }
    if (!busy && !mirrorKnown_) {
        std::optional<bool> mirror;
        busy = ReadMirrorNotifications(mirror, briefWait_) == StoreStatus::Busy;
        if (!busy) {
            mirrorKnown_ = true;
            if (mirror) {
                if (!mirrorGiven_) MirrorCheckBox->setChecked(*mirror);
            } else {
                // Nothing stored: the service mirrors while a screen reader runs, and so the
                // box shows it, so that a save keeps that.
                AskScreenReader(application_.DesktopBus(), this, [this](bool screenReaderRuns) {
                    if (!mirrorGiven_) {
                        MirrorCheckBox->setChecked(MirrorWanted(std::nullopt, screenReaderRuns));
                    }
                });
            }
        }
    }
    if (busy) {
        RetryOrGiveUp(kReading, kReadFailed);
        return;
    }
    job_ = Job::None;
    ShowStatus(nullptr);
    SaveButton->setEnabled(true);
}

void SettingsWindow::SaveButtonClick() {
    if (job_ != Job::None) return;
    const bool polling = IntervalMinutes() > 0;
    const QString code = CodeEdit->text().trimmed();
    if (polling && code.isEmpty()) {
        UssdFailureDetail detail;
        const ModemList::Modem modem =
            modems_->modems().value(ModemCombo->currentData().toString());
        detail.operatorName = modem.operatorName.toStdString();
        detail.operatorCode = modem.operatorCode.toStdString();
        ShowStatus(("Настройки не сохранены. " + UssdFailureWindowText(UssdFailure::NoCode, detail))
                       .c_str());
        return;
    }
    if (!code.isEmpty() && !IsUssdAsciiCode(code.toStdU16String())) {
        ShowStatus(kBadCode);
        return;
    }
    // Nothing is stored without a source for the balance: a log, or the modem, whose lines
    // go to a log of our own when none was chosen.
    if (LogPathEdit->text().isEmpty()) {
        if (!polling) {
            ShowStatus(kNoSource);
            return;
        }
        const std::string made = MakeDefaultDialerLog();
        if (made.empty()) {
            ShowStatus(kNoDefaultLog);
            return;
        }
        LogPathEdit->setText(QFile::decodeName(QByteArray::fromStdString(made)));
        logPathGiven_ = true;
    }
    // Take in a number still being typed into the field.
    RubDaySpinEdit->interpretText();
    // The path shown was read or chosen; a budget neither read nor set stays as stored.
    saveLogPath_ = true;
    saveRubDay_ = rubDayKnown_ || rubDayGiven_;
    // The box is stored only once the user has chosen: until then the service follows the
    // screen reader, and a save of the other settings must not pin it.
    saveMirror_ = mirrorGiven_;
    saveAutoStart_ = true;
    // The modem's settings, when read or changed; they then decide the poller too.
    saveUssd_ = ussdKnown_ || ussdGiven_;
    job_ = Job::Saving;
    triesLeft_ = storeTries_;
    TrySaving();
}

// Each part stored is done with; a busy hive leaves the rest for the next try. A hive that
// refuses a setting for good (none of ours, out of reach) is said at once, and the window
// stays, so that the user knows the settings were not stored. The shortcut is only
// refreshed where there is one: its absence is no failure.
void SettingsWindow::TrySaving() {
    StoreStatus status = StoreStatus::Done;
    if (saveLogPath_) {
        status = WriteLogPath(LogPathEditText(), *application_.services().codePage, briefWait_);
        saveLogPath_ = status != StoreStatus::Done;
    }
    if (status == StoreStatus::Done && saveRubDay_) {
        status = WriteRubDay(RubDaySpinValue(), briefWait_);
        saveRubDay_ = status != StoreStatus::Done;
    }
    if (status == StoreStatus::Done && saveMirror_) {
        status = WriteMirrorNotifications(MirrorCheckBox->isChecked(), briefWait_);
        saveMirror_ = status != StoreStatus::Done;
    }
    if (status == StoreStatus::Done && saveUssd_) {
        status = WriteUssdSettings(ModemSettings(), briefWait_);
        saveUssd_ = status != StoreStatus::Done;
        applyUssd_ = applyUssd_ || status == StoreStatus::Done;
    }
    if (status == StoreStatus::Done && saveAutoStart_) {
        saveAutoStart_ = WriteAutoStart(application_.services(), briefWait_) == StoreStatus::Busy;
        if (saveAutoStart_) status = StoreStatus::Busy;
    }
    if (status == StoreStatus::Busy) {
        RetryOrGiveUp(kSaving, kSaveFailed);
        return;
    }
    if (status != StoreStatus::Done) {
        job_ = Job::None;
        ShowStatus(kSaveRefused);
        SaveButton->setEnabled(true);
        return;
    }
    job_ = Job::None;
    // The poller follows what was stored: started with an interval, ended without one (when
    // one may run: stored before, or chosen now).
    if (applyUssd_ && (IntervalMinutes() > 0 || ussdStored_.intervalMinutes > 0 || ussdGiven_)) {
        applyUssd_ = false;
        ApplyModemChoice();
        return;
    }
    application_.EndProcess(0);
}

// Another try on the timer while any are left, with Save held back meanwhile; else the
// failure on the status line and Save free again.
void SettingsWindow::RetryOrGiveUp(const char* trying, const char* failed) {
    if (--triesLeft_ > 0) {
        ShowStatus(trying);
        SaveButton->setEnabled(false);
        retryTimer_->start();
        return;
    }
    job_ = Job::None;
    ShowStatus(failed);
    SaveButton->setEnabled(true);
}

void SettingsWindow::ShowStatus(const char* text) {
    StatusLabel->setText(text != nullptr ? QString::fromUtf8(text) : QString());
    StatusLabel->setVisible(text != nullptr);
}

}  // namespace ledgerix
