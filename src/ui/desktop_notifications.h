#pragma once

#include <QDBusConnection>
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/notification_mirror.h"

class QDBusError;
class QDBusPendingCallWatcher;

namespace ledgerix {

class BusQuestion;

// Asks `bus` whether a screen reader runs (ScreenReaderEnabled of org.a11y.Status at
// /org/a11y/bus) without waiting for the answer: `answer` is called with it on the event
// loop, while `context` lives; false when nobody answers (within a few seconds), or not with
// a boolean.
void AskScreenReader(const QDBusConnection& bus, QObject* context,
                     std::function<void(bool)> answer);

// Service mode's notifications mirrored to the desktop's notification server
// (org.freedesktop.Notifications on the session bus), where Orca reads them and the desktop
// keeps them in its list: each one replaces the one before, so the list holds the latest.
// Every call is asynchronous and given up after a few seconds, so the event loop never waits
// on the bus, and one of each kind is on its way at a time. Without a server (or a bus, or
// with one that hangs) nothing fails: one line on stderr says so, once, and later
// notifications are offered all the same.
class DesktopNotifications : public QObject {
  public:
    explicit DesktopNotifications(QDBusConnection bus);
    ~DesktopNotifications() override;
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    // Mirrors the notification when the stored setting says so; with none stored, when a
    // screen reader runs (asked now, or by the question on its way, for the latest given).
    void Mirror(const MirrorTexts& texts, std::optional<bool> stored);

    // No question or notification is on its way: what Mirror was given is settled.
    bool Settled() const;
    // The id the server gave the last notification it took; 0 before the first.
    std::uint32_t LastId() const { return lastId_; }

  private:
    void ScreenReaderAnswered(bool screenReaderRuns);
    void Send(const MirrorTexts& texts);
    void Sent(QDBusPendingCallWatcher* call);
    void Failed(const QDBusError& error);

    QDBusConnection bus_;
    std::uint32_t lastId_ = 0;
    BusQuestion* screenReader_;           // whether a screen reader runs
    std::optional<MirrorTexts> asked_;    // the latest given while that was asked
    bool sending_ = false;                // a notification on its way; the next waits for its id
    std::optional<MirrorTexts> waiting_;  // the latest that came meanwhile
    bool told_ = false;                   // the line about a failure was said
};

}  // namespace ledgerix
