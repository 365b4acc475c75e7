#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "core/ussd_failure.h"
#include "platform/dbus/modem_manager_objects.h"

namespace ledgerix::ussd {

// ModemManager's objects, read as every client of it reads them.
using modem_manager::InterfaceProperties;
using modem_manager::ManagedObjects;
inline void RegisterDBusTypes() {
    modem_manager::RegisterTypes();
}

inline constexpr const char* kModemManagerService = modem_manager::kService;
inline constexpr const char* kModemManagerPath = modem_manager::kRootPath;
inline constexpr const char* kModemInterface = modem_manager::kModemInterface;
inline constexpr const char* kModem3gppInterface = modem_manager::kModem3gppInterface;
inline constexpr const char* kUssdInterface = modem_manager::kUssdInterface;

// The modem to ask: the one `wanted` names (an index, N for .../Modem/N, or an object
// path), or else the one with the lowest index. None, with the reason, when there is none.
std::optional<QDBusObjectPath> ChooseModem(const ManagedObjects& objects, const QString& wanted,
                                           QString& problem);

// Why a modem in this ModemManager state (the Modem interface's State) cannot send a USSD
// request; empty when it can (registered or connected).
QString StateProblem(int state);

struct RequestSettings {
    QString modem;      // --modem, empty for the first
    QString code;       // --code, empty to look it up
    QString providers;  // the provider database for the look-up
    int timeoutMs = 30'000;
    // Where the timeout counts from when valid (a run that asks once: its start, so that
    // starting up is no time added to the user's wait); else the request's Start.
    QElapsedTimer since;
};

struct Outcome {
    bool ok = false;
    QString code;                              // the request sent
    QString reply;                             // as ModemManager gave it, when ok
    QString error;                             // one line, when not ok (the failure's English line)
    UssdFailure failure = UssdFailure::Other;  // when not ok
    UssdFailureDetail detail;                  // what the failure's line names
};

// One balance request over ModemManager, run on the event loop: find the modem, pick the
// code, cancel a USSD session that is open, send the code, wait for the reply. `done` is
// called once, from the event loop, with the outcome.
class ModemRequest {
  public:
    using Done = std::function<void(const Outcome&)>;
    ModemRequest(QDBusConnection bus, RequestSettings settings, Done done);
    ~ModemRequest();
    ModemRequest(const ModemRequest&) = delete;
    ModemRequest& operator=(const ModemRequest&) = delete;

    void Start();
    // Gives the request up without calling `done`; a USSD session that it opened and still
    // waits on is cancelled (the cancel is sent, its answer not waited for).
    void Abandon();

  private:
    int Remaining() const;
    void Call(const QString& path, const QString& interface, const QString& method,
              const QVariantList& arguments, std::function<void(const class QDBusMessage&)> next);
    void OnObjects(const QDBusMessage& reply);
    // The steps of OnObjects: why ModemManager gave no objects; the modem chosen, ready and
    // with USSD; the code to send. Each fails the request and says false when it cannot go on.
    void FailObjects(const modem_manager::ObjectsReply& read);
    bool TakeModem(const ManagedObjects& objects, const QString& sender);
    bool TakeCode(const modem_manager::ModemProperties& modem);
    void Initiate();
    void OnReply(const QDBusMessage& reply);
    void CancelSession();
    // Whether the ModemManager that was asked has left the bus (a new one may have come).
    bool Vanished() const;
    void Finish(Outcome outcome);
    // Finishes with a failure of the shared table; its English line becomes the error.
    void Fail(UssdFailure failure, UssdFailureDetail detail = {});
    void FailOther(const QString& line);  // a line of our own, in English

    QDBusConnection bus_;
    RequestSettings settings_;
    Done done_;
    std::unique_ptr<QObject> context_;  // owns the pending calls' watchers
    QElapsedTimer clock_;
    QString modem_;
    QString code_;
    QString owner_;         // ModemManager's unique name on the bus, from its first answer
    QString operatorName_;  // the modem's OperatorName, for the failures' lines
    bool waitingForReply_ = false;
    bool finished_ = false;
};

}  // namespace ledgerix::ussd
