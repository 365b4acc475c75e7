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

namespace ledgerix {

// The settings window of setup mode: the dialer log's path and the daily budget, saved to the
// hive on "Сохранить настройки". Both ways out (saving, closing) end the process.
class TSetupForm : public QWidget, public TSetupFormOps {
    Q_OBJECT

  public:
    TSetupForm();
    ~TSetupForm() override;
    TSetupForm(const TSetupForm&) = delete;
    TSetupForm& operator=(const TSetupForm&) = delete;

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

  protected:
    std::string LogPathEditText() const override;
    std::int32_t RubDaySpinValue() const override;

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void PlaceSaveButton();
};

}  // namespace ledgerix
