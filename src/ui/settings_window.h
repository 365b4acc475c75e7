#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <string>

#include "core/service_state.h"
#include "core/settings_fit.h"
#include "core/settings_form.h"
#include "core/ussd_settings.h"
#include "store/store_key.h"

#include "ui/first_frame.h"
#include "ui/window_scale.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QProcess;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QScrollArea;
class QShowEvent;
class QSpinBox;
class QTimer;

namespace ledgerix {

class Application;
class ModemList;

// The settings window of setup mode: the dialer log's path, the daily budget and whether
// notifications are mirrored to the desktop's notification server, saved to the hive on
// "Сохранить настройки", and the modem as the balance's source ("Баланс из модема",
// settings_window_modem.cpp). Every control has an accessible name and description for
// screen readers. Both ways out (saving, closing) end the process.
//
// The window fits the screen's area without panels (core/settings_fit): the mirror's box and
// the modem's section beside the first controls or below them, in an area that scrolls when
// the screen is short; the status line and Save under it, always in sight. Tab goes through
// the controls top to bottom and left to right, a block after the other, Save last.
//
// Another process may hold the hive for a while (a backup, the hive tool in a script). The
// window then never waits on it: it tries the hive briefly, again every so often on a timer,
// and says on its status line what it is doing and what failed. A setting that could not be
// read is saved only when the user gave it; a save that fails leaves the window open.
class SettingsWindow : public QWidget {
    Q_OBJECT

  public:
    // How many tries a read or a save makes over a busy hive before the window says that it
    // failed (about 5 s of them by default); one try every kRetryMs, each waiting at most
    // kTryWaitMs for the hive.
    static constexpr int kStoreTries = 25;
    static constexpr int kRetryMs = 200;
    static constexpr int kTryWaitMs = 50;

    // `hivePath`: the hive the settings are read from and stored in, found where the program
    // starts.
    SettingsWindow(Application& application, std::string hivePath, int storeTries = kStoreTries);
    ~SettingsWindow() override;
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    // Handlers.
    void Fill();              // fills the controls from the store
    void ChooseLogFile();     // lets the user choose the log file
    void Save();              // stores, refreshes the autostart shortcut, ends the process
    void EndWithoutSaving();  // ends the process, storing nothing
    void OpenHistory();       // opens the history window, a program of its own
    void CheckBalance();      // asks the modem for the balance now, without waiting on it

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Controls, in the scrolling area's coordinates (Save and the status line in the
    // window's): given at 96 dpi, placed through the window's scale (ui/window_scale.h).
    // Their object names are the ones tests and screen readers find them by.
    QLabel* kamLogFileLabel_ = nullptr;
    QLineEdit* logPathEdit_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QLabel* warningLabel_ = nullptr;
    QLabel* beWarnedLabel_ = nullptr;
    QSpinBox* rubDaySpinEdit_ = nullptr;
    QLabel* rubPerDayLabel_ = nullptr;
    QLabel* zeroIgnoreLabel_ = nullptr;
    // Checked as stored; with nothing stored, checked while a screen reader runs (so that a
    // save keeps what the service would do).
    QCheckBox* mirrorCheckBox_ = nullptr;
    QLabel* infoLabel1_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QLabel* infoLabel2_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* historyButton_ = nullptr;
    QFileDialog* logFileOpenDialog_ = nullptr;
    QLabel* statusLabel_ = nullptr;  // what the window is doing with the hive, or what failed
    // "Баланс из модема", below the others.
    QLabel* modemSectionLabel_ = nullptr;
    QLabel* modemLabel_ = nullptr;
    QComboBox* modemCombo_ = nullptr;  // the modems ModemManager knows, or "нет модема"
    QLabel* codeLabel_ = nullptr;
    QLineEdit* codeEdit_ = nullptr;  // the USSD code; empty: none known
    QLabel* intervalLabel_ = nullptr;
    QComboBox* intervalCombo_ = nullptr;  // "выключено", 10 мин ... 3 ч; the data is minutes
    QPushButton* checkButton_ = nullptr;
    QLabel* checkResultLabel_ = nullptr;  // the reply and the balance, or the failure's line
    QLabel* patternLabel_ = nullptr;
    QLineEdit* patternEdit_ = nullptr;  // shown when no amount was found in the reply

    // The current text of logPathEdit_ (in the file system's encoding) and value of
    // rubDaySpinEdit_, as the store's writers take them.
    std::string LogPathEditText() const;
    std::int32_t RubDaySpinValue() const;

    // settings_window_store.cpp: the hive, tried without blocking the window.
    enum class Job { None, Reading, Saving };
    void TryReading();  // one try at the settings not read yet
    void TrySaving();   // one try at what the save has still to store
    void RetryOrGiveUp(const char* trying, const char* failed);
    void ShowStatus(const char* text);  // none hides the line

    // The scrolling area, the status line and Save for the window's size now.
    void PlaceParts();
    // Size and place again once the window manager's frame is known, within the same area.
    void FitFrame();
    // The place of a control of the added block, given in that block's coordinates.
    QRect AddedRect(int left, int top, int width, int height) const;
    QPoint AddedPoint(int left, int top) const;
    // A row of the added block: its label in the labels' column, then its field, 26 high, at
    // (left, top).
    template <typename Field>
    Field* PlaceRow(QLabel*& label, const char* labelName, const char* text, const char* fieldName,
                    int left, int top, int width);

    // settings_window.cpp: the window's parts.
    void CreateSettingsSection();  // the log, the budget, the mirror, the about lines
    void CreateDialog();
    void SetTabOrder();
    void DescribeControls();
    void ConnectControls();

    // settings_window_modem.cpp: the modem's section.
    void CreateModemSection();
    void FillModems();    // the list, after ModemManager said something
    void LookUpCode();    // the operator's code for the chosen modem, unless one is set
    void CheckPattern();  // the last reply read again with the pattern typed
    void ShowCheck(const QString& output);
    void ApplyModemChoice(PollerAfterSave poller);  // after the hive: shortcut, poller, service
    void FinishModemChoice(QProcess* done);
    QString UssdProgram() const;   // ledgerix-ussd beside this program; empty when missing
    QString OperatorName() const;  // the chosen modem's
    UssdChoice Choice() const;     // the modem's settings as the tool takes them
    std::int32_t IntervalMinutes() const;
    UssdSettings ModemSettings() const;

    Application& application_;
    const WindowScale scale_;      // the screen's when the window was made
    const Separators separators_;  // the locale's when the window was made, at start
    const int storeTries_;
    SettingsFitInput fitInput_;
    SettingsFit fit_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;  // what scrolls: every control but the status line and Save
    // The hive, found once when the window is made; the store's calls of one try wait only
    // briefly for another process's lock.
    const store::StoreWait briefWait_;
    QTimer* retryTimer_ = nullptr;
    Job job_ = Job::None;
    int triesLeft_ = 0;
    FieldState logPath_;
    FieldState rubDay_;
    FieldState mirror_;
    FieldState ussd_;          // the modem's settings: code, pattern and interval
    FieldState code_;          // the code alone: one typed is never replaced by the operator's
    bool filling_ = false;     // the window itself sets the budget field
    SavePlan pending_;         // what the save under way has still to store
    bool applyUssd_ = false;   // the modem's settings stored: the shortcut and the poller follow
    UssdSettings ussdStored_;  // as read
    QString lastReply_;        // of the last check, for the pattern
    ModemList* modems_ = nullptr;
    QProcess* check_ = nullptr;   // "Проверить баланс" under way
    QProcess* lookup_ = nullptr;  // the code look-up under way
    FirstFrameReport firstFrame_;
};

}  // namespace ledgerix
