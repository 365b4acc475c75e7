#include "ui/notification_cycle.h"

#include <cstdio>
#include <string>

#include "core/change_detection.h"
#include "core/date_check.h"
#include "core/notification_math.h"
#include "core/notification_model.h"
#include "core/notification_texts.h"
#include "core/service_store.h"
#include "core/version.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/screen.h"
#include "platform/sleeper.h"
#include "ui/application.h"
#include "ui/notification_window.h"

namespace ledgerix {

namespace {

constexpr int kPollMs = 100;
constexpr int kShowMs = 3000;
constexpr int kWarningMs = 3000;
constexpr int kSlideStepMs = 100;

// The payment-date warning, when it is due at the moment after the first pause: the panel
// over the whole window for a while, then the window as it was, the panel back to the splash
// text.
void ShowPaymentWarningIfDue(Application& application, NotificationWindow& form,
                             const ServiceState& state) {
    const Services& device = application.services();
    if (!MakeNotification(state, get_current_date_stamp(*device.clock)).paymentWarningDue) return;

    form.InfoPanel->SetCaption(kPaymentWarningText);
    form.RubDayProgressBar->setVisible(false);
    form.InfoPanel->setVisible(true);
    form.InfoPanel->FillParent();
    form.CloseButton->setVisible(false);
    application.Repaint(&form);
    application.ProcessMessages();
    device.sleeper->Sleep(kWarningMs);
    form.InfoPanel->setVisible(false);
    form.RubDayProgressBar->setVisible(true);
    form.InfoPanel->SetCaption(SplashText(kVersion));
}

// Down and off the screen in steps that grow as the window goes down; the screen height is
// asked afresh at every test and step, and the window is never put at or below the bottom.
// Gives the top the slide ended at.
std::int32_t SlideOut(Application& application, NotificationWindow& form) {
    const Services& device = application.services();
    std::int32_t top = form.y();
    while (top < device.screen->Height()) {
        form.move(form.x(), top);
        application.Repaint(&form);
        application.ProcessMessages();
        device.sleeper->Sleep(kSlideStepMs);
        top = NextSlideTop(top, device.screen->Height());
    }
    return top;
}

}  // namespace

std::int32_t ShowNotification(Application& application, const ServiceState& state) {
    const Services& device = application.services();
    const NotificationModel model = MakeNotification(state, get_current_date_stamp(*device.clock));

    // A fresh window; being the only one, it becomes the main window.
    NotificationWindow* window = nullptr;
    application.CreateForm(window);
    NotificationWindow& form = *window;

    // The share of the day's budget that is left; the bar is shown in every case.
    form.RubDayProgressBar->SetPosition(model.barPosition);
    form.RubDayProgressBar->setVisible(true);

    // The balance, the change and the payment date.
    form.BalanceLabel->SetCaption(model.balanceCaption);
    form.BalanceChangeInfoLabel->SetCaption(model.changeCaption);
    form.DateLabel->SetCaption(model.dateCaption);

    // Shown, painted, and back at once: the application is terminated since the splash.
    application.Run();

    // On screen for a while; nothing is dispatched meanwhile.
    device.sleeper->Sleep(kShowMs);

    ShowPaymentWarningIfDue(application, form, state);
    const std::int32_t end = SlideOut(application, form);

    application.Destroy(window);
    return end;
}

void RunNotificationCycleWhile(Application& application, ServiceState& state,
                               const std::function<bool()>& keepGoing) {
    const Services& device = application.services();
    while (keepGoing()) {
        device.sleeper->Sleep(kPollMs);
        const bool changed = CheckLogChanges(state, device.clock->LocalTime());
        if (const auto notice = TakeCounterStoreNotice(state)) {
            std::fprintf(stderr, "%s\n", notice->c_str());
        }
        if (changed) ShowNotification(application, state);
    }
}

void RunNotificationCycle(Application& application, ServiceState& state) {
    for (;;) RunNotificationCycleWhile(application, state, [] { return true; });
}

}  // namespace ledgerix
