#include "core/notification_texts.h"
#include "core/setup_form_ops.h"
#include "core/shared_state.h"
#include "ui/MainUnit.h"
#include "ui/application.h"
#include "ui/notification_cycle.h"
#include "ui/program.h"

namespace ledgerix {

void StartService() {
    // Settings and the daily counter from the store, the balance state from zero; the
    // order is the order of the store's reads.
    LogPath = TSetupFormOps::GetLogPath();
    RubDay = TSetupFormOps::GetRubDay();
    CurrentBalance = 0.0;
    PreviousBalance = 0.0;
    LastLogAge.reset();
    LastCountMinus = TMainForm::GetLastCountMinus();
    LastCountDate = TMainForm::GetLastCountDate();
    PaymentDateText = kNoData;

    // The splash: the notification window (placed by its creation handler) with the panel
    // over it all, showing name and version, and the timer that ends it.
    Application::CreateForm(MainForm);
    MainForm->InfoPanel->SetCaption(SplashText(VersionString));
    MainForm->InfoPanel->setVisible(true);
    MainForm->InfoPanel->FillParent();
    MainForm->StartInitTimer->start();

    // A real, waiting message loop until the timer or "Закрыть" closes the splash. The log
    // is not looked at before the splash is gone.
    Application::Run();
    Application::Destroy(MainForm);
    MainForm = nullptr;
}

void RunServiceMode() {
    StartService();
    RunNotificationCycle();
}

}  // namespace ledgerix
