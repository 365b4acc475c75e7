#include <cstdio>
#include <string>

#include "core/notification_texts.h"
#include "core/service_store.h"
#include "core/shared_state.h"
#include "registry/hive.h"
#include "registry/service_lock.h"
#include "ui/MainUnit.h"
#include "ui/application.h"
#include "ui/notification_cycle.h"
#include "ui/program.h"

namespace ledgerix {

void StartService() {
    // Settings and the daily counter from the store (what a busy hive keeps back is read
    // at later polls), the balance state from zero.
    CurrentBalance = 0.0;
    PreviousBalance = 0.0;
    LastLogAge.reset();
    LoadServiceStore();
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

namespace {

// One service per hive: a second one says so and ends before its splash; the first one
// goes on untouched.
void ClaimTheHive() {
    pid_t holder = 0;
    if (registry::ServiceLock::Take(registry::HivePath(), &holder) !=
        registry::ServiceLock::Outcome::HeldByOther) {
        return;
    }
    const std::string who = holder > 0 ? " (process " + std::to_string(holder) + ")" : "";
    std::fprintf(stderr, "ledgerix: the service already runs for this hive%s\n", who.c_str());
    EndProcess(1);
}

}  // namespace

void RunServiceMode() {
    ClaimTheHive();
    StartService();
    RunNotificationCycle();
}

}  // namespace ledgerix
