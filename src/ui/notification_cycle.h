#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/look_backoff.h"
#include "core/notification_model.h"
#include "core/notification_schedule.h"
#include "core/service_state.h"
#include "platform/services.h"
#include "ui/notification_surface.h"

class QSocketNotifier;

namespace ledgerix {

class Application;
class DesktopNotifications;
class LogWatch;
class ServiceTray;
struct Moment;

// The notification cycle of service mode on Qt's event loop, the splash first. The log is
// looked at when the watch says it may have changed (the kernel's word, or the 100 ms poll on
// a file system whose changes the kernel does not see); a change worth showing brings up a
// fresh band on the surface, which the schedule (core/notification_schedule) keeps on screen,
// warns in and slides out by deadlines that one timer wakes the loop for. A change read while
// a band is up is counted at once and shown, as the net change since the last notification,
// when that band is gone. While the desktop is quiet (full screen, do-not-disturb) the band
// waits, and what came meanwhile is shown as one when the quiet ends, unless the payment
// warning is due. At idle in the kernel's mode nothing wakes the loop but the watch's backstop
// and the desktop's word on its quiet. A look that failed for a reason that may pass (the
// dialer holds the log's lock, the hive is busy or refuses the write) is followed by a pause
// (core/look_backoff) during which the watch's word starts no look: the look at the pause's
// end reads whatever came meanwhile.
//
// Every event reads the clock once, and all it decides follows from that moment. Nothing here
// runs the event loop again: the surface draws from the loop that runs.
class NotificationCycle : public QObject {
  public:
    // `surface` is where the bands are shown; none: nothing is shown, the times are kept all
    // the same and the mirror still gets every notification.
    NotificationCycle(ServiceState& state, std::unique_ptr<NotificationSurface> surface);
    ~NotificationCycle() override;
    NotificationCycle(const NotificationCycle&) = delete;
    NotificationCycle& operator=(const NotificationCycle&) = delete;

    // The splash (gone at its deadline or on "Закрыть"), then Start.
    void StartWithSplash();
    // Watches the log, and looks at it one poll later.
    void Start();
    // The tray icon that every look brings up to date (none: no tray).
    void SetTray(ServiceTray* tray) { tray_ = tray; }
    // Where every notification shown is mirrored, as the settings say (none: nowhere).
    void SetMirror(DesktopNotifications* mirror) { mirror_ = mirror; }
    // Every notification mirrored from now on, whatever the settings say: there is no
    // surface to show it on.
    void MirrorAlways() { mirrorAlways_ = true; }
    // The surface is given up for the rest of the run (its compositor refused it), once the
    // event that told it is over; the times go on, and the mirror carries the notifications.
    void DropSurface();

    // What the loop's events call; tests call them directly, with the platform's fake clock.
    void LookAtLog();        // one look at the log, at once
    void LookDue();          // the look timer ran out: the watch re-armed, then a look
    void WatchWoke();        // the watch's descriptor is readable: a look, unless paused
    void DeadlineReached();  // the schedule's deadline came
    void ShowChange();       // a change worth showing was read
    void QuietChanged();     // the desktop's quiet may have changed (or is asked again)
    void CloseTapped();      // "Закрыть" on the splash

    // The top the last slide ended at, at or below the screen's bottom edge.
    std::int32_t SlideTop() const { return cycle_.top; }

    // The schedule's next deadline (the platform clock's MonotonicMs), none when idle.
    std::optional<std::int64_t> Deadline() const { return cycle_.deadlineMs; }
    // How long after a look the next one comes without a word from the watch.
    std::chrono::milliseconds LookInterval() const;
    // When the next look comes without a word from the watch (the clock's MonotonicMs).
    std::int64_t NextLookMs() const { return nextLookMs_; }
    CyclePhase Phase() const { return cycle_.phase; }
    // Where the bands are shown (none: nowhere).
    NotificationSurface* Surface() const { return surface_.get(); }

  private:
    const Services& services() const { return state_.services; }
    Moment Now() const;
    void Start(const Moment& now);
    void LookAtLog(const Moment& now);
    void ShowChange(const Moment& now);
    void QuietChanged(const Moment& now);
    void Perform(const CycleStep& step, const Moment& now);
    void ShowNotification(const Moment& now);
    void FollowLogPath();
    void ListenToWatch();
    void ArmLookTimer(std::int64_t nowMs);
    void ArmLookTimerAt(std::int64_t ms, std::int64_t nowMs);
    bool WarningDue(const Moment& now) const;
    CycleView View(const Moment& now) const;

    ServiceState& state_;
    // What the schedule and the watch need between two events; the rest is in state_ (see
    // core/service_state.h).
    CycleState cycle_;
    NotificationModel shown_;  // what the band in front shows
    std::unique_ptr<NotificationSurface> surface_;
    ServiceTray* tray_ = nullptr;
    DesktopNotifications* mirror_ = nullptr;
    bool mirrorAlways_ = false;
    std::unique_ptr<LogWatch> watch_;
    std::string watchedPath_;
    bool unread_ = false;  // the log's stamp moved past what the last look read
    LookBackoff backoff_;  // the pause after failed looks
    std::int64_t nextLookMs_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    QTimer deadlineTimer_;
    QTimer lookTimer_;
};

// Starts the cycle on the surface chosen for the display and runs the event loop for the rest
// of the process's life.
// `display`: whether the session has a display to show the bands on at all.
[[noreturn]] void RunNotificationCycle(Application& application, ServiceState& state, bool display);

}  // namespace ledgerix
