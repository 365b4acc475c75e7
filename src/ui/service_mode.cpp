#include <cstdio>
#include <string>

#include "core/notification_texts.h"
#include "core/one_line.h"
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
// goes on untouched. A lock that cannot be taken ends the service too: never unguarded.
void ClaimTheHive() {
    pid_t holder = 0;
    std::string reason;
    const std::string hive = registry::HivePath();
    switch (registry::ServiceLock::Take(hive, &holder, &reason)) {
        case registry::ServiceLock::Outcome::Held:
            return;
        case registry::ServiceLock::Outcome::HeldByOther: {
            const std::string who = holder > 0 ? " (process " + std::to_string(holder) + ")" : "";
            std::fprintf(stderr, "ledgerix: the service already runs for this hive%s\n",
                         who.c_str());
            break;
        }
        case registry::ServiceLock::Outcome::Unavailable:
            std::fprintf(stderr, "ledgerix: cannot take the service's lock for the hive %s: %s\n",
                         OneLine(hive).c_str(), OneLine(reason).c_str());
            break;
    }
    EndProcess(1);
}

}  // namespace

void RunServiceMode() {
    ClaimTheHive();
    StartService();
    RunNotificationCycle();
}

}  // namespace ledgerix
