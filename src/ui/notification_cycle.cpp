#include "ui/notification_cycle.h"

#include <string>

#include "core/amount_format.h"
#include "core/notification_math.h"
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

constexpr const char* kBalanceText = "Баланс: ";
constexpr const char* kSpentText = "Списано: ";
constexpr const char* kToppedUpText = "Счет пополнен на: ";
constexpr const char* kNoChangeText = "Нет изменений";
constexpr const char* kPaymentDateText = "Дата действия платежа: ";
constexpr const char* kPaymentWarningText = "Срок платежа заканчивается";
constexpr const char* kSplashText = "Tornvale Ledgerix ";

std::string Amount(double value) {
    return FormatAmount(value) + " " + CurrencySuffix;
}

// Step 12: the payment-date warning, while the payment date is less than a day ahead.
void ShowPaymentWarningIfDue(TMainForm& form) {
    if (!TMainForm::verify_date(PaymentDateText)) return;
    const DateTime now = TMainForm::get_current_date_stamp();
    const DateTime payment = TMainForm::get_date_stamp(PaymentDateText);
    if (!(payment - now < 1.0)) return;

    form.InfoPanel->SetCaption(kPaymentWarningText);          // 12.1
    form.RubDayProgressBar->setVisible(false);                // 12.2
    form.InfoPanel->setVisible(true);                         // 12.3
    form.InfoPanel->FillParent();                             // 12.4
    form.CloseButton->setVisible(false);                      // 12.5
    Application::Repaint(&form);                              // 12.6
    Application::ProcessMessages();                           // 12.7
    TheSleeper().Sleep(kWarningMs);                           // 12.8
    form.InfoPanel->setVisible(false);                        // 12.9
    form.RubDayProgressBar->setVisible(true);                 // 12.10
    form.InfoPanel->SetCaption(kSplashText + VersionString);  // 12.11
}

// Step 13: down and off the screen, the screen height asked afresh at every test and step.
void SlideOut(TMainForm& form) {
    SlideTop = form.y();
    while (SlideTop < TheScreen().Height()) {
        form.move(form.x(), SlideTop);                            // 13.1
        Application::Repaint(&form);                              // 13.2
        Application::ProcessMessages();                           // 13.3
        TheSleeper().Sleep(kSlideStepMs);                         // 13.4
        SlideTop = NextSlideTop(SlideTop, TheScreen().Height());  // 13.5
    }
}

}  // namespace

void ShowNotification() {
    // 3. A fresh window; being the only one, it becomes the main window.
    Application::CreateForm(MainForm);
    TMainForm& form = *MainForm;

    // 4-5. The share of the day's budget that is left; the bar is shown in every case.
    form.RubDayProgressBar->SetPosition(BudgetBarPosition(LastCountMinus, RubDay));
    form.RubDayProgressBar->setVisible(true);

    // 6. Balance line.
    form.BalanceLabel->SetCaption(kBalanceText + Amount(CurrentBalance));

    // 7. Change line.
    if (BalanceChange > 0) {
        form.BalanceChangeInfoLabel->SetCaption(kSpentText + Amount(BalanceChange));
    } else if (BalanceChange < 0) {
        form.BalanceChangeInfoLabel->SetCaption(kToppedUpText + Amount(BalanceChange * -1.0));
    } else {
        form.BalanceChangeInfoLabel->SetCaption(kNoChangeText);
    }

    // 8-9. Payment date line; a text that is not a date reads "нет данных".
    if (!TMainForm::verify_date(PaymentDateText)) PaymentDateText = kNoData;
    form.DateLabel->SetCaption(kPaymentDateText + PaymentDateText);

    // 10. Show it, let it paint, and come back at once.
    Application::Run();

    // 11. On screen for a while; nothing is dispatched meanwhile.
    TheSleeper().Sleep(kShowMs);

    ShowPaymentWarningIfDue(form);  // 12
    SlideOut(form);                 // 13

    // 14.
    Application::Destroy(MainForm);
    MainForm = nullptr;
}

void RunNotificationCycleWhile(const std::function<bool()>& keepGoing) {
    while (keepGoing()) {
        TheSleeper().Sleep(kPollMs);                  // 1
        if (!TMainForm::CheckLogChanges()) continue;  // 2
        ShowNotification();                           // 3-14
    }                                                 // 15
}

void RunNotificationCycle() {
    for (;;) RunNotificationCycleWhile([] { return true; });
}

}  // namespace ledgerix
