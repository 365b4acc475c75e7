#include "ui/notification_cycle.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/date_check.h"
#include "core/notification_mirror.h"
#include "core/notification_model.h"
#include "core/notification_texts.h"
#include "core/payment_warning.h"
#include "core/version.h"
#include "platform/clock.h"
#include "platform/desktop_quiet.h"
#include "platform/file_system.h"
#include "platform/log_watch.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "store/change_detection.h"
#include "store/service_store.h"
#include "ui/application.h"
#include "ui/desktop_notifications.h"
#include "ui/notification_window.h"
#include "ui/service_tray.h"

namespace ledgerix {

namespace {

// While a line may be half written, or the counter waits for the hive, the log is looked at
// again as often as the poll would, whatever the watch says; after a look that failed, the
// pause of core/look_backoff decides instead.
constexpr std::chrono::milliseconds kRecheck{100};

}  // namespace

NotificationCycle::NotificationCycle(Application& application, ServiceState& state)
    : application_(application), state_(state) {
    cycle_.phase = CyclePhase::Idle;  // the splash is the shell's, before the cycle
    deadlineTimer_.setSingleShot(true);
    deadlineTimer_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % early
    connect(&deadlineTimer_, &QTimer::timeout, this, &NotificationCycle::DeadlineReached);
    lookTimer_.setSingleShot(true);
    lookTimer_.setTimerType(Qt::PreciseTimer);
    connect(&lookTimer_, &QTimer::timeout, this, &NotificationCycle::LookDue);
}

const Services& NotificationCycle::Device() const {
    return application_.services();
}

NotificationCycle::~NotificationCycle() {
    if (Device().quiet != nullptr) Device().quiet->SetListener({});
    if (window_ != nullptr) application_.Destroy(window_);
    if (splash_ != nullptr) application_.Destroy(splash_);
}

void NotificationCycle::StartWithSplash() {
    cycle_ = {};
    Perform(CycleStart(cycle_, Device().clock->MonotonicMs()));
}

void NotificationCycle::Start() {
    // The desktop's word comes from within its own handlers: the cycle acts on it once they
    // are over.
    if (Device().quiet != nullptr) {
        Device().quiet->SetListener(
            [this] { QTimer::singleShot(0, this, [this] { QuietChanged(); }); });
    }
    FollowLogPath();
    // The first look comes one poll after the splash is gone, as it always has.
    ArmLookTimerAt(Device().clock->MonotonicMs() + LogWatch::kPollInterval.count());
}

std::chrono::milliseconds NotificationCycle::LookInterval() const {
    // A look that failed is not repeated before its pause is over, however soon the watch or
    // a waiting line would have it.
    if (backoff_.untilMs) {
        return std::chrono::milliseconds(LookBackoffMs(backoff_.failuresInARow));
    }
    const std::chrono::milliseconds interval =
        watch_ ? watch_->Interval() : LogWatch::kPollInterval;
    const bool waiting = unread_ || state_.balance.tailLeft.has_value() || state_.owed.Any() ||
                         !state_.counterTrouble.reason.empty();
    return waiting ? std::min(interval, kRecheck) : interval;
}

void NotificationCycle::LookAtLog() {
    // Asked again at every look: a warning come due meanwhile does not wait for the quiet.
    QuietChanged();
    const CalendarTime now = Device().clock->LocalTime();
    const bool changed = CheckLogChanges(state_, now);
    for (const auto& notice :
         {TakeCounterStoreNotice(state_), TakeHistoryNotice(state_), TakeNoLogNotice(state_)}) {
        if (notice) std::fprintf(stderr, "%s\n", notice->c_str());
    }
    // The tooltip follows every reading, and a new day (today's spending starts at 0).
    if (tray_ != nullptr) tray_->Follow(state_, EncodeDateTime(now));
    // The settings may have been read only now (a busy hive at the start).
    if (state_.settings.logPath != watchedPath_) FollowLogPath();
    if (changed) ShowChange();
    // A failed look (its own open and close of the log included) is tried again only once
    // its pause is over: looked at again at once, a condition that lasts would cost a core.
    AfterLook(backoff_, state_.lookFailed, Device().clock->MonotonicMs());
    // A change this look did not take (the log moved while it was read) is looked at again
    // soon, for the kernel may say nothing more about it. Where the log is polled anyway, the
    // next poll does that.
    unread_ = false;
    if (!backoff_.untilMs && watch_ && watch_->Interval() > kRecheck && !watchedPath_.empty()) {
        const std::optional<FileStamp> stamp = Device().files->Stamp(watchedPath_);
        unread_ = stamp.has_value() && stamp != state_.logStampSeen;
    }
    ArmLookTimer();
}

void NotificationCycle::LookDue() {
    // The clock decides, not the timer: a timer a millisecond early is set again for the rest.
    const std::int64_t now = Device().clock->MonotonicMs();
    if (now < nextLookMs_) {
        ArmLookTimerAt(nextLookMs_);
        return;
    }
    if (watch_) watch_->Rearm();
    ListenToWatch();
    LookAtLog();
}

void NotificationCycle::WatchWoke() {
    // Read whatever the case, or the descriptor would stay readable and wake the loop again
    // at once.
    const bool news = watch_ && watch_->Drain();
    ListenToWatch();
    // During a pause the news is left to the look at its end: the failed look took nothing
    // from the log and left its stamp unseen, so that look reads all that came meanwhile.
    if (news && !LookHeldBack(backoff_, Device().clock->MonotonicMs())) LookAtLog();
}

void NotificationCycle::ShowChange() {
    Perform(CycleChange(cycle_, Device().clock->MonotonicMs(), WarningDueNow()));
}

void NotificationCycle::QuietChanged() {
    const bool quiet = Device().quiet != nullptr && Device().quiet->Quiet();
    Perform(
        CycleQuiet(cycle_, Device().clock->MonotonicMs(), quiet, cycle_.owed && WarningDueNow()));
}

// Whether a notification made now would carry the payment warning.
bool NotificationCycle::WarningDueNow() const {
    return MakeNotification(state_, get_current_date_stamp(*Device().clock)).paymentWarningDue;
}

void NotificationCycle::DeadlineReached() {
    const CycleView view{
        Device().screen->Height(), window_ != nullptr ? window_->y() : 0,
        PaymentWarningDue(shown_.paymentText, get_current_date_stamp(*Device().clock),
                          *Device().locale),
        cycle_.owed && WarningDueNow()};
    const UiScale scale = window_ != nullptr ? window_->Scale().Rules() : UiScale{};
    Perform(CycleDeadline(cycle_, Device().clock->MonotonicMs(), view, scale));
}

void NotificationCycle::Perform(const CycleStep& step) {
    for (const CycleAction& action : step.actions) {
        switch (action.kind) {
            case CycleActionKind::CreateWindow:
                Create();
                break;
            case CycleActionKind::ShowWarning:
                ShowWarning();
                break;
            case CycleActionKind::HideWarning:
                HideWarning();
                break;
            case CycleActionKind::MoveTo:
                if (window_ != nullptr) {
                    window_->move(window_->x(), action.top);
                    application_.Repaint(window_);
                    application_.ProcessMessages();
                }
                break;
            case CycleActionKind::DestroyWindow:
                if (window_ != nullptr) application_.Destroy(window_);
                window_ = nullptr;
                break;
            case CycleActionKind::ShowSplash:
                ShowSplash();
                break;
            case CycleActionKind::CloseSplash:
                CloseSplash();
                break;
        }
    }
    // The splash's own timer is its deadline's.
    if (step.deadlineMs && cycle_.phase != CyclePhase::Splash) {
        const std::int64_t wait =
            std::max<std::int64_t>(0, *step.deadlineMs - Device().clock->MonotonicMs());
        deadlineTimer_.start(static_cast<int>(std::min<std::int64_t>(wait, 24 * 3600 * 1000)));
    } else {
        deadlineTimer_.stop();
    }
}

// The notification window (placed by its creation handler) with the panel over it all,
// showing name and version, and the timer that ends it. The log is not looked at before the
// splash is gone. The splash's timer and "Закрыть" close it by their own handlers (the
// application is terminated then, so that later windows are shown without a loop of their
// own) and then tell the schedule, once their signal is over, since the window goes.
void NotificationCycle::ShowSplash() {
    application_.CreateForm(splash_);
    NotificationWindow& splash = *splash_;
    splash.InfoPanel->SetCaption(SplashText(kVersion));
    splash.InfoPanel->setVisible(true);
    splash.InfoPanel->FillParent();
    connect(splash.StartInitTimer, &QTimer::timeout, this, [this] {
        QTimer::singleShot(0, this, [this] {
            // Its timer is the deadline, to the millisecond the clock may not yet show.
            const std::int64_t now =
                std::max(Device().clock->MonotonicMs(), cycle_.deadlineMs.value_or(0));
            Perform(CycleDeadline(cycle_, now, CycleView{}));
        });
    });
    connect(splash.CloseButton, &QPushButton::clicked, this, [this] {
        QTimer::singleShot(
            0, this, [this] { Perform(CycleCloseTapped(cycle_, Device().clock->MonotonicMs())); });
    });
    splash.StartInitTimer->start();
    application_.Show(&splash);
}

void NotificationCycle::CloseSplash() {
    if (splash_ == nullptr) return;
    application_.Close(splash_);
    application_.Destroy(splash_);
    splash_ = nullptr;
    Start();
}

// A fresh window, filled from the model, placed by its creation handler, shown and painted.
void NotificationCycle::Create() {
    shown_ = TakeNotification(state_, get_current_date_stamp(*Device().clock));
    application_.CreateForm(window_);
    NotificationWindow& form = *window_;
    // The share of the day's budget that is left; the bar is shown in every case.
    form.RubDayProgressBar->SetPosition(shown_.barPosition);
    form.RubDayProgressBar->setVisible(true);
    form.BalanceLabel->SetCaption(shown_.balanceCaption);
    form.BalanceChangeInfoLabel->SetCaption(shown_.changeCaption);
    form.DateLabel->SetCaption(shown_.dateCaption);
    // Shown, painted, and back at once: the application is terminated since the splash.
    application_.Run();
    // The window is drawn by this program, passed by screen readers and the desktop's list.
    if (mirror_ != nullptr) mirror_->Mirror(MirrorOf(shown_), state_.settings.mirrorNotifications);
}

// The payment-date warning: the panel over the whole window.
void NotificationCycle::ShowWarning() {
    if (window_ == nullptr) return;
    NotificationWindow& form = *window_;
    form.InfoPanel->SetCaption(kPaymentWarningText);
    form.RubDayProgressBar->setVisible(false);
    form.InfoPanel->setVisible(true);
    form.InfoPanel->FillParent();
    form.CloseButton->setVisible(false);
    application_.Repaint(&form);
    application_.ProcessMessages();
}

// The window as it was, the panel back to the splash text.
void NotificationCycle::HideWarning() {
    if (window_ == nullptr) return;
    window_->InfoPanel->setVisible(false);
    window_->RubDayProgressBar->setVisible(true);
    window_->InfoPanel->SetCaption(SplashText(kVersion));
}

void NotificationCycle::FollowLogPath() {
    // No log chosen (or the settings not read yet) is the watch's business too: it then
    // wakes nobody but for its backstop.
    watchedPath_ = state_.settings.logPath;
    if (watch_) {
        watch_->Retarget(watchedPath_);
    } else {
        watch_ = LogWatch::Create(watchedPath_);
    }
    ListenToWatch();
}

// The watch's descriptor, when it has one, wakes the loop when it may have news.
void NotificationCycle::ListenToWatch() {
    const int descriptor = watch_ ? watch_->Descriptor() : -1;
    if (notifier_ != nullptr && (descriptor < 0 || notifier_->socket() != descriptor)) {
        // Possibly from within its own signal: it goes once that is over.
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (descriptor >= 0 && notifier_ == nullptr) {
        notifier_ = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &NotificationCycle::WatchWoke);
    }
}

void NotificationCycle::ArmLookTimer() {
    ArmLookTimerAt(
        backoff_.untilMs.value_or(Device().clock->MonotonicMs() + LookInterval().count()));
}

void NotificationCycle::ArmLookTimerAt(std::int64_t ms) {
    nextLookMs_ = ms;
    const std::int64_t wait = std::max<std::int64_t>(0, ms - Device().clock->MonotonicMs());
    lookTimer_.start(static_cast<int>(std::min<std::int64_t>(wait, 24 * 3600 * 1000)));
}

void RunNotificationCycle(Application& application, ServiceState& state) {
    NotificationCycle cycle(application, state);
    // The tray icon, where the desktop has a tray, from the splash on: the state as it stands
    // (the balance held at start) until the first reading. "Выход" ends the loop below.
    // A tray that comes later (a panel started after the service) gets the icon then.
    const ServiceTrayKeeper tray(
        application.services(), [&application] { application.Quit(); },
        [&](ServiceTray& icon) {
            icon.Follow(state, LocalNow(*application.services().clock));
            icon.Show();
            cycle.SetTray(&icon);
        });
    // The notifications mirrored to the desktop's notification server, as the settings say.
    DesktopNotifications mirror(application.DesktopBus());
    cycle.SetMirror(&mirror);
    cycle.StartWithSplash();
    application.Exec();
    application.EndProcess(0);
}

}  // namespace ledgerix
