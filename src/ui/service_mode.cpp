#include "core/setup_form_ops.h"
#include "core/shared_state.h"
#include "ui/MainUnit.h"
#include "ui/application.h"
#include "ui/notification_cycle.h"
#include "ui/program.h"

namespace ledgerix {

void StartService() {
    LogPath = TSetupFormOps::GetLogPath();  // S1
    RubDay = TSetupFormOps::GetRubDay();    // S2
    CurrentBalance = 0.0;                   // S3
    PreviousBalance = 0.0;
    LastLogAge.reset();
    LastCountMinus = TMainForm::GetLastCountMinus();  // S4
    LastCountDate = TMainForm::GetLastCountDate();    // S5
    PaymentDateText = kNoData;                        // S6

    Application::CreateForm(MainForm);  // S7: placed by FormCreate, not yet visible

    // S8: the splash.
    MainForm->InfoPanel->SetCaption("Tornvale Ledgerix " + VersionString);
    MainForm->InfoPanel->setVisible(true);
    MainForm->InfoPanel->FillParent();
    MainForm->StartInitTimer->start();

    Application::Run();              // S9: until the timer or "Закрыть" closes the splash
    Application::Destroy(MainForm);  // S10
    MainForm = nullptr;
}

void RunServiceMode() {
    StartService();
    RunNotificationCycle();  // S11
}

}  // namespace ledgerix
