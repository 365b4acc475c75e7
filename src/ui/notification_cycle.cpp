#include "ui/notification_cycle.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "core/date_check.h"
#include "core/notification_mirror.h"
#include "core/notification_model.h"
#include "platform/clock.h"
#include "platform/desktop_quiet.h"
#include "platform/file_system.h"
#include "platform/log_watch.h"
#include "platform/screen.h"
#include "store/change_detection.h"
#include "store/service_store.h"
#include "ui/application.h"
#include "ui/desktop_notifications.h"
#include "ui/layer_shell_surface.h"
#include "ui/notification_surface_choice.h"
#include "ui/service_tray.h"
#include "ui/window_scale.h"

namespace ledgerix {

namespace {

// While a line may be half written, or the counter waits for the hive, the log is looked at
// again as often as the poll would, whatever the watch says; after a look that failed, the
// pause of core/look_backoff decides instead.
constexpr std::chrono::milliseconds kRecheck{100};

// A timer's wait until `ms`, from `nowMs`: never negative, at most a day.
int WaitUntil(std::int64_t ms, std::int64_t nowMs) {
    const std::int64_t wait = std::max<std::int64_t>(0, ms - nowMs);
    return static_cast<int>(std::min<std::int64_t>(wait, 24 * 3600 * 1000));
}

}  // namespace

NotificationCycle::NotificationCycle(ServiceState& state,
                                     std::unique_ptr<NotificationSurface> surface)
    : state_(state), surface_(std::move(surface)) {
    // Without its splash (Start alone) the cycle shows a change at once.
    cycle_.phase = CyclePhase::Idle;
    deadlineTimer_.setSingleShot(true);
    deadlineTimer_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % early
    connect(&deadlineTimer_, &QTimer::timeout, this, [this] { DeadlineReached(); });
    lookTimer_.setSingleShot(true);
    lookTimer_.setTimerType(Qt::PreciseTimer);
    connect(&lookTimer_, &QTimer::timeout, this, &NotificationCycle::LookDue);
    if (surface_) surface_->SetCloseTapped([this] { CloseTapped(); });
}

NotificationCycle::~NotificationCycle() {
    if (services().quiet != nullptr) services().quiet->SetListener({});
    if (surface_) surface_->SetCloseTapped({});
}

Moment NotificationCycle::Now() const {
    return services().clock->Read();
}

void NotificationCycle::StartWithSplash() {
    const Moment now = Now();
    cycle_ = {};
    Perform(CycleStart(cycle_, now.monotonicMs), now);
}

void NotificationCycle::Start() {
    Start(Now());
}

void NotificationCycle::Start(const Moment& now) {
    // The desktop's word comes from within its own handlers: the cycle acts on it once they
    // are over.
    if (services().quiet != nullptr) {
        services().quiet->SetListener(
            [this] { QTimer::singleShot(0, this, [this] { QuietChanged(); }); });
    }
    FollowLogPath();
    // The first look comes one poll after the splash is gone.
    ArmLookTimerAt(now.monotonicMs + LogWatch::kPollInterval.count(), now.monotonicMs);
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
    LookAtLog(Now());
}

void NotificationCycle::LookAtLog(const Moment& now) {
    // Asked again at every look: a warning come due meanwhile does not wait for the quiet.
    QuietChanged(now);
    const bool changed = CheckLogChanges(state_, now);
    for (const auto& notice :
         {TakeCounterStoreNotice(state_), TakeHistoryNotice(state_), TakeNoLogNotice(state_)}) {
        if (notice) std::fprintf(stderr, "%s\n", notice->c_str());
    }
    // The tooltip follows every reading, and a new day (today's spending starts at 0).
    if (tray_ != nullptr) tray_->Follow(state_, DateOf(now));
    // The settings may have been read only now (a busy hive at the start).
    if (state_.settings.logPath != watchedPath_) FollowLogPath();
    if (changed) ShowChange(now);
    // The pause and the next look count from the look's end: a look may have waited for a
    // busy hive. A failed look (its own open and close of the log included) is tried again
    // only once its pause is over: looked at again at once, a condition that lasts would
    // cost a core.
    const std::int64_t endedMs = services().clock->MonotonicMs();
    AfterLook(backoff_, state_.lookFailed, endedMs);
    // A change this look did not take (the log moved while it was read) is looked at again
    // soon, for the kernel may say nothing more about it. Where the log is polled anyway, the
    // next poll does that.
    unread_ = false;
    if (!backoff_.untilMs && watch_ && watch_->Interval() > kRecheck && !watchedPath_.empty()) {
        const std::optional<FileStamp> stamp = services().files->Stamp(watchedPath_);
        unread_ = stamp.has_value() && stamp != state_.logStampSeen;
    }
    ArmLookTimer(endedMs);
}

void NotificationCycle::LookDue() {
    // The clock decides, not the timer: a timer a millisecond early is set again for the rest.
    const Moment now = Now();
    if (now.monotonicMs < nextLookMs_) {
        ArmLookTimerAt(nextLookMs_, now.monotonicMs);
        return;
    }
    if (watch_) watch_->Rearm();
    ListenToWatch();
    LookAtLog(now);
}

void NotificationCycle::WatchWoke() {
    // Read whatever the case, or the descriptor would stay readable and wake the loop again
    // at once.
    const bool news = watch_ && watch_->Drain();
    ListenToWatch();
    if (!news) return;
    // During a pause the news is left to the look at its end: the failed look took nothing
    // from the log and left its stamp unseen, so that look reads all that came meanwhile.
    const Moment now = Now();
    if (!LookHeldBack(backoff_, now.monotonicMs)) LookAtLog(now);
}

void NotificationCycle::ShowChange() {
    ShowChange(Now());
}

void NotificationCycle::ShowChange(const Moment& now) {
    Perform(CycleChange(cycle_, now.monotonicMs, WarningDue(now)), now);
}

void NotificationCycle::QuietChanged() {
    QuietChanged(Now());
}

void NotificationCycle::QuietChanged(const Moment& now) {
    const bool quiet = services().quiet != nullptr && services().quiet->Quiet();
    Perform(CycleQuiet(cycle_, now.monotonicMs, quiet, cycle_.owed && WarningDue(now)), now);
}

void NotificationCycle::CloseTapped() {
    const Moment now = Now();
    Perform(CycleCloseTapped(cycle_, now.monotonicMs), now);
}

// Whether a notification made now would carry the payment warning.
bool NotificationCycle::WarningDue(const Moment& now) const {
    return MakeNotification(state_, DateOf(now)).paymentWarningDue;
}

// The band as the schedule needs to see it at a deadline. Without a surface the band is where
// it would be on the services' screen.
CycleView NotificationCycle::View(const Moment& now) const {
    CycleView view;
    if (surface_) {
        view.screenHeight = surface_->ScreenHeight();
        view.windowTop = surface_->Top();
    } else {
        view.screenHeight = services().screen != nullptr ? services().screen->Height() : 0;
        view.windowTop = view.screenHeight - view.screenHeight / 3;
    }
    view.warningDue = PaymentWarningDue(shown_.paymentText, DateOf(now), *services().locale);
    view.owedWarningDue = cycle_.owed && WarningDue(now);
    return view;
}

void NotificationCycle::DeadlineReached() {
    const Moment now = Now();
    const UiScale scale = surface_ ? surface_->Scale() : WindowScale::OfScreen(services()).Rules();
    Perform(CycleDeadline(cycle_, now.monotonicMs, View(now), scale), now);
}

void NotificationCycle::Perform(const CycleStep& step, const Moment& now) {
    for (const CycleAction& action : step.actions) {
        switch (action.kind) {
            case CycleActionKind::ShowSplash:
                // The log is not looked at before the splash is gone.
                if (surface_) surface_->Show({NotificationFace::Kind::Splash, {}});
                break;
            case CycleActionKind::CloseSplash:
                if (surface_) surface_->Destroy();
                Start(now);
                break;
            case CycleActionKind::CreateWindow:
                ShowNotification(now);
                break;
            case CycleActionKind::ShowWarning:
                if (surface_) surface_->Change({NotificationFace::Kind::Warning, shown_});
                break;
            case CycleActionKind::HideWarning:
                if (surface_) surface_->Change({NotificationFace::Kind::Change, shown_});
                break;
            case CycleActionKind::MoveTo:
                if (surface_) surface_->Move(action.top);
                break;
            case CycleActionKind::DestroyWindow:
                if (surface_) surface_->Destroy();
                break;
        }
    }
    if (step.deadlineMs) {
        deadlineTimer_.start(WaitUntil(*step.deadlineMs, now.monotonicMs));
    } else {
        deadlineTimer_.stop();
    }
}

// A fresh band for the change since the last one shown.
void NotificationCycle::ShowNotification(const Moment& now) {
    shown_ = TakeNotification(state_, DateOf(now));
    if (surface_) surface_->Show({NotificationFace::Kind::Change, shown_});
    // The band is drawn by this program, passed by screen readers and the desktop's list.
    if (mirror_ != nullptr) {
        mirror_->Mirror(MirrorOf(shown_), mirrorAlways_ ? std::optional<bool>(true)
                                                        : state_.settings.mirrorNotifications);
    }
}

void NotificationCycle::DropSurface() {
    mirrorAlways_ = true;
    // The surface may be the one telling: it goes once its event is over.
    QTimer::singleShot(0, this, [this] {
        if (surface_) surface_->SetCloseTapped({});
        surface_.reset();
    });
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

void NotificationCycle::ArmLookTimer(std::int64_t nowMs) {
    ArmLookTimerAt(backoff_.untilMs.value_or(nowMs + LookInterval().count()), nowMs);
}

void NotificationCycle::ArmLookTimerAt(std::int64_t ms, std::int64_t nowMs) {
    nextLookMs_ = ms;
    lookTimer_.start(WaitUntil(ms, nowMs));
}

void RunNotificationCycle(Application& application, ServiceState& state, bool display) {
    std::unique_ptr<NotificationSurface> surface =
        ChooseNotificationSurface(application.services(), display);
    auto* layer = dynamic_cast<LayerShellSurface*>(surface.get());
    const bool none = surface == nullptr;
    NotificationCycle cycle(state, std::move(surface));
    if (none) cycle.MirrorAlways();
    if (layer != nullptr) {
        // The compositor gone ends the service, as the X server's end does: the kernel lets go
        // of the hive's lock, and what was counted is stored. A refusal ends only the band.
        layer->SetGone([&application] { application.EndProcess(1); });
        layer->SetRefused([&cycle] { cycle.DropSurface(); });
    }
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
