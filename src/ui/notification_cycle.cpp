#include "ui/notification_cycle.h"

#include <cstdio>
#include <string>

#include "core/notification_math.h"
#include "core/notification_texts.h"
#include "core/payment_warning.h"
#include "core/service_store.h"
#include "core/shared_state.h"
#include "platform/datetime.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/sleeper.h"
#include "ui/MainUnit.h"
#include "ui/application.h"

namespace ledgerix {

namespace {

constexpr int kPollMs = 100;
constexpr int kShowMs = 3000;
constexpr int kWarningMs = 3000;
constexpr int kSlideStepMs = 100;

// The payment-date warning, when it is due: the panel over the whole window for a while, then
// the window as it was, the panel back to the splash text.
void ShowPaymentWarningIfDue(TMainForm& form) {
    if (!PaymentWarningDue(PaymentDateText, TMainForm::get_current_date_stamp())) return;

    form.InfoPanel->SetCaption(kPaymentWarningText);
    form.RubDayProgressBar->setVisible(false);
    form.InfoPanel->setVisible(true);
    form.InfoPanel->FillParent();
    form.CloseButton->setVisible(false);
    Application::Repaint(&form);
    Application::ProcessMessages();
    TheSleeper().Sleep(kWarningMs);
    form.InfoPanel->setVisible(false);
    form.RubDayProgressBar->setVisible(true);
    form.InfoPanel->SetCaption(SplashText(VersionString));
}

// Down and off the screen in steps that grow as the window goes down; the screen height is
// asked afresh at every test and step, and the window is never put at or below the bottom.
void SlideOut(TMainForm& form) {
    SlideTop = form.y();
    while (SlideTop < TheScreen().Height()) {
        form.move(form.x(), SlideTop);
        Application::Repaint(&form);
        Application::ProcessMessages();
        TheSleeper().Sleep(kSlideStepMs);
        SlideTop = NextSlideTop(SlideTop, TheScreen().Height());
    }
}

}  // namespace

void ShowNotification() {
    // A fresh window; being the only one, it becomes the main window.
    Application::CreateForm(MainForm);
    TMainForm& form = *MainForm;

    // The share of the day's budget that is left; the bar is shown in every case.
    form.RubDayProgressBar->SetPosition(BudgetBarPosition(LastCountMinus, RubDay));
    form.RubDayProgressBar->setVisible(true);

    // The balance, the change and the payment date.
    form.BalanceLabel->SetCaption(BalanceLine(CurrentBalance, CurrencySuffix));
    form.BalanceChangeInfoLabel->SetCaption(BalanceChangeLine(BalanceChange, CurrencySuffix));

    // A payment text that is not a date reads "нет данных" from now on.
    if (!TMainForm::verify_date(PaymentDateText)) PaymentDateText = kNoData;
    form.DateLabel->SetCaption(PaymentDateLine(PaymentDateText));

    // Shown, painted, and back at once: the application is terminated since the splash.
    Application::Run();

    // On screen for a while; nothing is dispatched meanwhile.
    TheSleeper().Sleep(kShowMs);

    ShowPaymentWarningIfDue(form);
    SlideOut(form);

    Application::Destroy(MainForm);
    MainForm = nullptr;
}

void RunNotificationCycleWhile(const std::function<bool()>& keepGoing) {
    while (keepGoing()) {
        TheSleeper().Sleep(kPollMs);
        const bool changed = TMainForm::CheckLogChanges();
        if (const auto notice = TakeCounterStoreNotice()) {
            std::fprintf(stderr, "%s\n", notice->c_str());
        }
        if (changed) ShowNotification();
    }
}

void RunNotificationCycle() {
    for (;;) RunNotificationCycleWhile([] { return true; });
}

}  // namespace ledgerix
