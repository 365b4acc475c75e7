// The settings window and the hive: reading the settings when the window opens and storing
// them on Save, each as short tries on a timer, so that a hive held by another process never
// stops the window.

#include <QByteArray>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <string>

#include "core/shared_state.h"
#include "core/store_key.h"
#include "ui/SetupUnit.h"
#include "ui/application.h"

namespace ledgerix {

using store::StoreStatus;

int TSetupForm::StoreTries = 25;  // about 5 s of tries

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

// The store's calls of one try wait only briefly for another process's lock.
class BriefWait {
  public:
    BriefWait() : saved_(store::BusyWaitMs) { store::BusyWaitMs = TSetupForm::kTryWaitMs; }
    ~BriefWait() { store::BusyWaitMs = saved_; }
    BriefWait(const BriefWait&) = delete;
    BriefWait& operator=(const BriefWait&) = delete;

  private:
    int saved_;
};

}  // namespace

void TSetupForm::FormCreate() {
    VersionLabel->setText(QString::fromUtf8("Версия: ") + QString::fromStdString(VersionString));
    VersionLabel->adjustSize();
    job_ = Job::Reading;
    triesLeft_ = StoreTries;
    TryReading();
}

// A setting read fills its field unless the user has set that field meanwhile; an absent one
// (or a hive that is none of ours) is known too, as its default.
void TSetupForm::TryReading() {
    bool busy = false;
    {
        const BriefWait brief;
        if (!logPathKnown_) {
            std::string path;
            busy = ReadLogPath(path) == StoreStatus::Busy;
            if (!busy) {
                logPathKnown_ = true;
                // Shown as stored, whether or not the file is still there.
                if (!logPathGiven_) {
                    logPathEdit->setText(QFile::decodeName(QByteArray::fromStdString(path)));
                }
            }
        }
        if (!busy && !rubDayKnown_) {
            std::int32_t rubDay = 0;
            busy = ReadRubDay(rubDay) == StoreStatus::Busy;
            if (!busy) {
                rubDayKnown_ = true;
                if (!rubDayGiven_) {
                    filling_ = true;
                    RubDaySpinEdit->setValue(rubDay);  // clamped to the field's range
                    filling_ = false;
                }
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

void TSetupForm::SaveButtonClick() {
    if (job_ != Job::None || logPathEdit->text().isEmpty()) return;
    // Take in a number still being typed into the field.
    RubDaySpinEdit->interpretText();
    // The path shown was read or chosen; a budget neither read nor set stays as stored.
    saveLogPath_ = true;
    saveRubDay_ = rubDayKnown_ || rubDayGiven_;
    saveAutoStart_ = true;
    job_ = Job::Saving;
    triesLeft_ = StoreTries;
    TrySaving();
}

// Each part stored is done with; a busy hive leaves the rest for the next try. A hive that
// refuses a setting for good (none of ours, out of reach) is said at once, and the window
// stays, so that the user knows the settings were not stored. The shortcut is only
// refreshed where there is one: its absence is no failure.
void TSetupForm::TrySaving() {
    StoreStatus status = StoreStatus::Done;
    {
        const BriefWait brief;
        if (saveLogPath_) {
            status = WriteLogPath();
            saveLogPath_ = status != StoreStatus::Done;
        }
        if (status == StoreStatus::Done && saveRubDay_) {
            status = WriteRubDay();
            saveRubDay_ = status != StoreStatus::Done;
        }
        if (status == StoreStatus::Done && saveAutoStart_) {
            saveAutoStart_ = WriteAutoStart() == StoreStatus::Busy;
            if (saveAutoStart_) status = StoreStatus::Busy;
        }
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
    EndProcess(0);
}

// Another try on the timer while any are left, with Save held back meanwhile; else the
// failure on the status line and Save free again.
void TSetupForm::RetryOrGiveUp(const char* trying, const char* failed) {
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

void TSetupForm::ShowStatus(const char* text) {
    StatusLabel->setText(text != nullptr ? QString::fromUtf8(text) : QString());
    StatusLabel->setVisible(text != nullptr);
}

}  // namespace ledgerix
