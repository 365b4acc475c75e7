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

#include "core/settings_form.h"
#include "core/version.h"
#include "platform/qt/modem_list.h"
#include "store/autostart.h"
#include "store/dialer_log.h"
#include "store/settings_store.h"
#include "store/store_key.h"
#include "store/ussd_store.h"
#include "ui/application.h"
#include "ui/desktop_notifications.h"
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

}  // namespace

void SettingsWindow::Fill() {
    versionLabel_->setText(QString::fromUtf8("Версия: ") + QString::fromUtf8(kVersion));
    versionLabel_->adjustSize();
    versionLabel_->setAccessibleName(versionLabel_->text());
    job_ = Job::Reading;
    triesLeft_ = storeTries_;
    TryReading();
}

// A setting read fills its field unless the user has set that field meanwhile; an absent one
// (or a hive that is none of ours) is known too, as its default.
void SettingsWindow::TryReading() {
    bool busy = false;
    if (!logPath_.Known()) {
        std::string path;
        busy =
            ReadLogPath(path, *application_.services().codePage, briefWait_) == StoreStatus::Busy;
        if (!busy) {
            // Shown as stored, whether or not the file is still there.
            if (logPath_.FillsOnRead()) {
                logPathEdit_->setText(QFile::decodeName(QByteArray::fromStdString(path)));
            }
            logPath_.Read();
        }
    }
    if (!busy && !ussd_.Known()) {
        UssdSettings ussd;
        busy = ReadUssdSettings(ussd, briefWait_) == StoreStatus::Busy;
        if (!busy) {
            const bool fill = ussd_.FillsOnRead();
            ussd_.Read();
            code_.Read();
            ussdStored_ = ussd;
            if (fill) {
                if (!ussd.code.empty()) codeEdit_->setText(QString::fromStdU16String(ussd.code));
                patternEdit_->setText(QString::fromStdU16String(ussd.pattern));
                patternLabel_->setVisible(!ussd.pattern.empty());
                patternEdit_->setVisible(!ussd.pattern.empty());
                const int interval = intervalCombo_->findData(ussd.intervalMinutes);
                if (interval >= 0) intervalCombo_->setCurrentIndex(interval);
            }
            LookUpCode();
        }
    }
    if (!busy && !rubDay_.Known()) {
        std::int32_t rubDay = 0;
        busy = ReadRubDay(rubDay, briefWait_) == StoreStatus::Busy;
        if (!busy) {
            if (rubDay_.FillsOnRead()) {
                filling_ = true;
                rubDaySpinEdit_->setValue(rubDay);  // clamped to the field's range
                filling_ = false;
            }
            rubDay_.Read();
        }
    }
    if (!busy && !mirror_.Known()) {
        std::optional<bool> mirror;
        busy = ReadMirrorNotifications(mirror, briefWait_) == StoreStatus::Busy;
        if (!busy) {
            const bool fill = mirror_.FillsOnRead();
            mirror_.Read();
            if (mirror) {
                if (fill) mirrorCheckBox_->setChecked(*mirror);
            } else {
                // Nothing stored: the service mirrors while a screen reader runs, and so the
                // box shows it, so that a save keeps that.
                AskScreenReader(application_.DesktopBus(), this, [this](bool screenReaderRuns) {
                    if (!mirror_.Given()) {
                        mirrorCheckBox_->setChecked(MirrorWanted(std::nullopt, screenReaderRuns));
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
    saveButton_->setEnabled(true);
}

void SettingsWindow::Save() {
    if (job_ != Job::None) return;
    SaveForm form;
    form.logChosen = !logPathEdit_->text().isEmpty();
    form.code = codeEdit_->text().trimmed().toStdString();
    form.intervalMinutes = IntervalMinutes();
    const ModemList::Modem modem = modems_->modems().value(modemCombo_->currentData().toString());
    form.operatorName = modem.operatorName.toStdString();
    form.operatorCode = modem.operatorCode.toStdString();
    form.rubDay = rubDay_;
    form.mirror = mirror_;
    form.ussd = ussd_;
    const SaveDecision decision = DecideSave(form);
    if (decision.refusal) {
        ShowStatus(decision.refusal->c_str());
        return;
    }
    if (decision.makeDefaultLog) {
        const std::string made = MakeDefaultDialerLog();
        if (made.empty()) {
            ShowStatus(kNoDefaultLog);
            return;
        }
        logPathEdit_->setText(QFile::decodeName(QByteArray::fromStdString(made)));
        logPath_.Give();
    }
    // Take in a number still being typed into the field.
    rubDaySpinEdit_->interpretText();
    pending_ = decision.plan;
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
    if (pending_.logPath) {
        status = WriteLogPath(LogPathEditText(), *application_.services().codePage, briefWait_);
        pending_.logPath = status != StoreStatus::Done;
    }
    if (status == StoreStatus::Done && pending_.rubDay) {
        status = WriteRubDay(RubDaySpinValue(), briefWait_);
        pending_.rubDay = status != StoreStatus::Done;
    }
    if (status == StoreStatus::Done && pending_.mirror) {
        status = WriteMirrorNotifications(mirrorCheckBox_->isChecked(), briefWait_);
        pending_.mirror = status != StoreStatus::Done;
    }
    if (status == StoreStatus::Done && pending_.ussd) {
        status = WriteUssdSettings(ModemSettings(), briefWait_);
        pending_.ussd = status != StoreStatus::Done;
        applyUssd_ = applyUssd_ || status == StoreStatus::Done;
    }
    if (status == StoreStatus::Done && pending_.autoStart) {
        pending_.autoStart =
            WriteAutoStart(application_.services(), briefWait_) == StoreStatus::Busy;
        if (pending_.autoStart) status = StoreStatus::Busy;
    }
    if (status == StoreStatus::Busy) {
        RetryOrGiveUp(kSaving, kSaveFailed);
        return;
    }
    if (status != StoreStatus::Done) {
        job_ = Job::None;
        ShowStatus(kSaveRefused);
        saveButton_->setEnabled(true);
        return;
    }
    job_ = Job::None;
    // The poller follows what was stored: started with an interval, ended without one (when
    // one may run: stored before, or chosen now).
    const PollerAfterSave poller =
        DecidePoller(IntervalMinutes(), ussdStored_.intervalMinutes, ussd_);
    if (applyUssd_ && poller != PollerAfterSave::Leave) {
        applyUssd_ = false;
        ApplyModemChoice(poller);
        return;
    }
    application_.EndProcess(0);
}

// Another try on the timer while any are left, with Save held back meanwhile; else the
// failure on the status line and Save free again.
void SettingsWindow::RetryOrGiveUp(const char* trying, const char* failed) {
    if (--triesLeft_ > 0) {
        ShowStatus(trying);
        saveButton_->setEnabled(false);
        retryTimer_->start();
        return;
    }
    job_ = Job::None;
    ShowStatus(failed);
    saveButton_->setEnabled(true);
}

void SettingsWindow::ShowStatus(const char* text) {
    statusLabel_->setText(text != nullptr ? QString::fromUtf8(text) : QString());
    statusLabel_->setVisible(text != nullptr);
}

}  // namespace ledgerix
