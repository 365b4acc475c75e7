#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "poll_schedule.h"

namespace ledgerix::ussd {

// Whether a modem in this ModemManager state (the Modem interface's State) is registered in
// a network and so can take a USSD request.
bool StateIsRegistered(int state);

// `--every`: asks for readings by the PollSchedule on the given clock. It listens to
// ModemManager on the bus (its PropertiesChanged and InterfacesAdded signals, from whichever
// process owns its name, now or later), so that after a failure a modem whose State becomes
// registered, or one that appears registered, is asked at once.
class Poller : public QObject {
    Q_OBJECT
  public:
    // `ask` starts a reading; its end is told to Ended, also when it ends inside `ask`.
    Poller(QDBusConnection bus, const Clock& clock, std::int64_t intervalMs,
           std::function<void()> ask, std::int64_t firstRetryMs = PollSchedule::kFirstRetryMs);

    // The first reading, at once.
    void Start();
    void Ended(bool written);

  private slots:
    void OnPropertiesChanged(const QDBusMessage& message);
    void OnInterfacesAdded(const QDBusMessage& message);

  private:
    void Ready();
    void Arm();
    void Ask();

    const Clock& clock_;
    PollSchedule schedule_;
    std::function<void()> ask_;
    QTimer timer_;
    bool asking_ = false;
    bool readyWhileAsking_ = false;
};

}  // namespace ledgerix::ussd
