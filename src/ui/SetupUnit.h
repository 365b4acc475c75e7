#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "core/setup_form_ops.h"

class QCloseEvent;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QResizeEvent;
class QSpinBox;
class QTimer;

namespace ledgerix {

// The settings window of setup mode: the dialer log's path and the daily budget, saved to the
// hive on "Сохранить настройки". Both ways out (saving, closing) end the process.
//
// Another process may hold the hive for a while (a backup, the hive tool in a script). The
// window then never waits on it: it tries the hive briefly, again every so often on a timer,
// and says on its status line what it is doing and what failed. A setting that could not be
// read is saved only when the user gave it; a save that fails leaves the window open.
class TSetupForm : public QWidget, public TSetupFormOps {
    Q_OBJECT

  public:
    TSetupForm();
    ~TSetupForm() override;
    TSetupForm(const TSetupForm&) = delete;
    TSetupForm& operator=(const TSetupForm&) = delete;

    // How many tries a read or a save makes over a busy hive before the window says that it
    // failed; one try every kRetryMs, each waiting at most kTryWaitMs for the hive.
    static int StoreTries;
    static constexpr int kRetryMs = 200;
    static constexpr int kTryWaitMs = 50;

    // Handlers.
    void FormCreate();         // fills the controls from the store
    void BrowseButtonClick();  // lets the user choose the log file
    void SaveButtonClick();    // stores, refreshes the autostart shortcut, ends the process
    void FormClose();          // ends the process, storing nothing

    // Controls, in the window's own coordinates.
    QLabel* KAMLogFileLabel = nullptr;
    QLineEdit* logPathEdit = nullptr;
    QPushButton* BrowseButton = nullptr;
    QLabel* WarningLabel = nullptr;
    QLabel* BeWarnedLabel = nullptr;
    QSpinBox* RubDaySpinEdit = nullptr;
    QLabel* RubPerDayLabel = nullptr;
    QLabel* ZeroIgnoreLabel = nullptr;
    QLabel* InfoLabel1 = nullptr;
    QLabel* VersionLabel = nullptr;
    QLabel* InfoLabel2 = nullptr;
    QPushButton* SaveButton = nullptr;
    QFileDialog* logFileOpenDialog = nullptr;
    QLabel* StatusLabel = nullptr;  // what the window is doing with the hive, or what failed

  protected:
    std::string LogPathEditText() const override;
    std::int32_t RubDaySpinValue() const override;

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // setup_unit_store.cpp: the hive, tried without blocking the window.
    enum class Job { None, Reading, Saving };
    void TryReading();  // one try at the settings not read yet
    void TrySaving();   // one try at what the save has still to store
    void RetryOrGiveUp(const char* trying, const char* failed);
    void ShowStatus(const char* text);  // none hides the line

    void PlaceSaveButton();

    QTimer* retryTimer_ = nullptr;
    Job job_ = Job::None;
    int triesLeft_ = 0;
    // A setting is known once read (or found absent); given once the user set it.
    bool logPathKnown_ = false;
    bool rubDayKnown_ = false;
    bool logPathGiven_ = false;
    bool rubDayGiven_ = false;
    bool filling_ = false;  // the window itself sets the budget field
    // What the save under way has still to store.
    bool saveLogPath_ = false;
    bool saveRubDay_ = false;
    bool saveAutoStart_ = false;
};

}  // namespace ledgerix
