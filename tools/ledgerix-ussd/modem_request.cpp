/*
 * Gets one USSD reply from ModemManager over D-Bus and hands it, or the reason there is none, to
 * the callback as an Outcome. Start asks for the managed objects; from that one answer the modem
 * and the code are settled, a session still open is cancelled, and Initiate sends the request,
 * whose answer OnReply sorts. These steps are asynchronous, so they need a running event loop, and
 * they draw on one time budget. Finish and Abandon share finished_: at most one Outcome is
 * delivered, and none after Abandon.
 */
#include "modem_request.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

#include "providers.h"
#include "reply_text.h"

namespace ledgerix::ussd {

namespace {

// The longest wait for the bus itself, or for a ModemManager that has just answered.
constexpr int kCancelWaitMs = 2000;

using modem_manager::IsNoService;
using modem_manager::IsTimeout;

// The index of .../Modem/N, for ordering; large for anything else.
qulonglong ModemIndex(const QString& path) {
    // Compared as numbers, Modem/9 comes before Modem/10, which a comparison of the text would
    // reverse. Nine digits at most always fit the type.
    static const QRegularExpression index(QStringLiteral("/Modem/([0-9]{1,9})\\z"));
    const QRegularExpressionMatch match = index.match(path);
    return match.hasMatch() ? match.captured(1).toULongLong() : ~0ULL;
}

std::string Text(const QString& text) {
    return OneLine(text).toStdString();
}

}  // namespace

// A wanted modem is given as a bare index or as a whole object path; an empty one means the modem
// with the lowest index. Returns none, with the reason in problem, when nothing fits.
std::optional<QDBusObjectPath> ChooseModem(const ManagedObjects& objects, const QString& wanted,
                                           QString& problem) {
    std::optional<QDBusObjectPath> chosen;
    if (!wanted.isEmpty()) {
        // "3" and "03" both become .../Modem/3, since the number is read and written anew.
        // Anything else, ten digits included, is compared as a path just as it stands.
        static const QRegularExpression index(QStringLiteral("\\A[0-9]{1,9}\\z"));
        const QString path = index.match(wanted).hasMatch()
                                 ? QStringLiteral("/org/freedesktop/ModemManager1/Modem/") +
                                       QString::number(wanted.toULongLong())
                                 : wanted;
        // Compared as text: a QDBusObjectPath is never made of what the user typed.
        for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
            if (it.key().path() == path && it->contains(QString::fromLatin1(kModemInterface))) {
                return it.key();
            }
        }
        // TakeModem cuts this text at its first slash to get the path back, so nothing with a
        // slash may come before the path.
        problem = QStringLiteral("no modem ") + path;
        return std::nullopt;
    }
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        if (!it->contains(QString::fromLatin1(kModemInterface))) continue;
        const QString path = it.key().path();
        // Only a smaller index replaces the choice, so among paths without an index, which all
        // rank as ~0, the first one in the map's order stays.
        if (!chosen || ModemIndex(path) < ModemIndex(chosen->path())) chosen = it.key();
    }
    if (!chosen) problem = QStringLiteral("ModemManager has no modem");
    return chosen;
}

// An empty string means that the modem can be asked, which holds for state 8 and everything above
// it. Numbers below -1 end in the default case too and are named: -2 gives "unknown state -2".
QString StateProblem(int state) {
    switch (state) {
        case -1:
            return QStringLiteral("the modem has failed (no SIM card, or a fault)");
        case 0:
        case 1:
            return QStringLiteral("the modem is not ready yet");
        case 2:
            return QStringLiteral("the modem is locked (the SIM card waits for its PIN)");
        case 3:
        case 4:
            return QStringLiteral("the modem is disabled; enable it first (mmcli -m 0 -e)");
        case 5:
            return QStringLiteral("the modem is being enabled; it is not registered yet");
        case 6:
        case 7:
            return QStringLiteral("the modem is not registered in a network");
        default:
            return state >= 8 ? QString()
                              : QStringLiteral("the modem is in an unknown state ") +
                                    QString::number(state);
    }
}

// Only stores what it is given; nothing goes to the bus before Start. context_ is the parent of
// the pending calls and the receiver of their signals, so its end is the end of the callbacks that
// hold this.
ModemRequest::ModemRequest(QDBusConnection bus, RequestSettings settings, Done done)
    : bus_(std::move(bus)),
      settings_(std::move(settings)),
      done_(std::move(done)),
      context_(std::make_unique<QObject>()) {}

// Destroying context_ drops the calls still pending, but nothing is cancelled at the modem and
// done_ is not called. Whoever wants an open request cancelled calls Abandon first.
ModemRequest::~ModemRequest() = default;

// What is left of the whole budget, never below 1 ms. With a timeout of 60000 and 60001 ms gone
// the difference is -1, which D-Bus would take as its own default timeout.
int ModemRequest::Remaining() const {
    const qint64 left = settings_.timeoutMs - clock_.elapsed();
    return static_cast<int>(std::max<qint64>(left, 1));
}

// Sends one call and runs next with its answer from the event loop. next also gets errors and
// timeouts, as error messages, so it has to look at the message type itself.
void ModemRequest::Call(const QString& path, const QString& interface, const QString& method,
                        const QVariantList& arguments,
                        std::function<void(const QDBusMessage&)> next) {
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kModemManagerService),
                                                          path, interface, method);
    message.setArguments(arguments);
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(message, Remaining()), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(),
                     [next = std::move(next)](QDBusPendingCallWatcher* call) {
                         // The watcher is still emitting its signal here, so it can only be
                         // deleted later, not at once.
                         call->deleteLater();
                         next(call->reply());
                     });
}

void ModemRequest::Start() {
    // A valid since makes time already spent count: with a timeout of 30 s and 2 s gone, the first
    // call gets 28 s.
    if (settings_.since.isValid()) {
        clock_ = settings_.since;
    } else {
        clock_.start();
    }
    // This failure calls done_ before Start returns. A callback that ends the event loop therefore
    // needs Start to be called from within that loop, as main does with a zero timer.
    if (!bus_.isConnected()) {
        UssdFailureDetail detail;
        detail.detail = Text(bus_.lastError().message());
        if (detail.detail.empty()) detail.detail = "no system bus";
        Fail(UssdFailure::NoModemManager, detail);
        return;
    }
    Call(QString::fromLatin1(kModemManagerPath),
         QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"),
         {}, [this](const QDBusMessage& reply) { OnObjects(reply); });
}

void ModemRequest::OnObjects(const QDBusMessage& reply) {
    const modem_manager::ObjectsReply read = modem_manager::ReadManagedObjects(reply);
    if (read.kind != modem_manager::ObjectsReply::Kind::Objects) {
        FailObjects(read);
        return;
    }
    // TakeModem and TakeCode have already reported the failure when they return false, so there is
    // nothing left to do but return.
    if (!TakeModem(read.objects, read.sender)) return;
    const modem_manager::ModemProperties modem =
        modem_manager::ReadModemProperties(read.objects.value(QDBusObjectPath(modem_)));
    if (!TakeCode(modem)) return;
    // A session left open (by us or by anyone) keeps the modem from taking a new request.
    const uint session = modem.ussdState.value_or(1u);
    // 2 and 3 are ModemManager's states for an active session and for one that waits for the user;
    // a modem that gives no state counts as idle. The answer to Cancel is ignored: Initiate
    // follows either way, and its own error tells if the modem still refuses.
    if (session == 2 || session == 3) {
        Call(modem_, QString::fromLatin1(kUssdInterface), QStringLiteral("Cancel"), {},
             [this](const QDBusMessage&) { Initiate(); });
    } else {
        Initiate();
    }
}

void ModemRequest::FailObjects(const modem_manager::ObjectsReply& read) {
    UssdFailureDetail detail;
    if (read.kind == modem_manager::ObjectsReply::Kind::UnexpectedForm) {
        detail.detail =
            "ModemManager answered in an unexpected form (" + Text(read.signature) + ")";
        Fail(UssdFailure::Other, detail);
    } else if (IsNoService(read.errorName)) {
        Fail(UssdFailure::NoModemManager);
    } else if (IsTimeout(read.errorName)) {
        // Names the whole budget in whole seconds, not the share this call had: 90000 gives "90
        // s".
        detail.detail = "ModemManager did not answer within " +
                        std::to_string(settings_.timeoutMs / 1000) + " s";
        Fail(UssdFailure::Other, detail);
    } else {
        detail.detail = "ModemManager: " + Text(read.errorMessage);
        Fail(UssdFailure::Other, detail);
    }
}

// Settles modem_, owner_ and operatorName_ for the later steps. The state is checked before USSD
// support, so a disabled or locked modem is reported as that and not as one that cannot do USSD.
bool ModemRequest::TakeModem(const ManagedObjects& objects, const QString& sender) {
    QString problem;
    const std::optional<QDBusObjectPath> chosen = ChooseModem(objects, settings_.modem, problem);
    if (!chosen) {
        UssdFailureDetail detail;
        // A modem asked for by name that is not there is named; none at all is the
        // common case, whose line says what a modem ModemManager never sees is.
        if (!settings_.modem.isEmpty()) detail.detail = Text(problem.mid(problem.indexOf(u'/')));
        Fail(UssdFailure::NoModem, detail);
        return false;
    }
    modem_ = chosen->path();
    // The bus name that gave this answer; Vanished compares it later to notice that ModemManager
    // has gone or was started again.
    owner_ = sender;
    const modem_manager::ModemProperties modem =
        modem_manager::ReadModemProperties(objects.value(*chosen));
    operatorName_ = modem.operatorName.value_or(QString());
    // A modem that gives no state counts as 0 and is refused as not ready.
    problem = StateProblem(modem.state.value_or(0));
    if (!problem.isEmpty()) {
        UssdFailureDetail detail;
        detail.detail = Text(problem + QStringLiteral(" (") + modem_ + u')');
        Fail(UssdFailure::ModemNotReady, detail);
        return false;
    }
    if (!modem.hasUssd) {
        UssdFailureDetail detail;
        detail.detail = Text(modem_);
        Fail(UssdFailure::Unsupported, detail);
        return false;
    }
    return true;
}

// A code from the settings wins, and the provider database is then not searched. On failure code_
// stays empty, which tells the receiver of the Outcome that no code was settled.
bool ModemRequest::TakeCode(const modem_manager::ModemProperties& modem) {
    code_ = settings_.code;
    if (!code_.isEmpty()) return true;
    const QString operatorCode = modem.operatorCode.value_or(QString());
    const BalanceCode found = FindBalanceCode(settings_.providers, operatorCode);
    switch (found.kind) {
        case BalanceCode::Kind::Found:
            code_ = found.code;
            return true;
        case BalanceCode::Kind::Unknown: {
            UssdFailureDetail detail;
            detail.operatorCode = Text(operatorCode);
            detail.operatorName = Text(operatorName_);
            Fail(UssdFailure::NoCode, detail);
            return false;
        }
        // None of several requests is picked for the user; the message lists them and leaves the
        // choice to --code.
        case BalanceCode::Kind::Ambiguous:
            FailOther(QStringLiteral("the operator ") + OneLine(operatorCode) +
                      QStringLiteral(" has several balance requests (") + OneLine(found.problem) +
                      QStringLiteral("); pass --code"));
            return false;
        case BalanceCode::Kind::Unreadable:
            FailOther(QStringLiteral("cannot read the provider database ") +
                      OneLine(settings_.providers) + QStringLiteral(" (") + OneLine(found.problem) +
                      QStringLiteral("); install mobile-broadband-provider-info or pass "
                                     "--code"));
            return false;
        case BalanceCode::Kind::NotACode:
            FailOther(QStringLiteral("the provider database gives the operator ") +
                      OneLine(operatorCode) + QStringLiteral(" the balance request \"") +
                      OneLine(found.code) +
                      QStringLiteral("\", which is no USSD request; pass --code"));
            return false;
    }
    // Each failing case above reports for itself, because OnObjects just returns on false. A new
    // case has to do the same, or done_ would never be called.
    return false;
}

void ModemRequest::Initiate() {
    // True from here until OnReply, the span in which Abandon has a request to cancel at the
    // modem.
    waitingForReply_ = true;
    Call(modem_, QString::fromLatin1(kUssdInterface), QStringLiteral("Initiate"), {code_},
         [this](const QDBusMessage& reply) { OnReply(reply); });
}

void ModemRequest::OnReply(const QDBusMessage& reply) {
    waitingForReply_ = false;
    if (reply.type() != QDBusMessage::ErrorMessage) {
        const QVariantList arguments = reply.arguments();
        // The type is compared exactly, since toString would also turn a number into text.
        if (arguments.size() == 1 &&
            arguments.front().metaType() == QMetaType::fromType<QString>()) {
            // The network may wait for an answer now; nothing more is going to be said.
            const QDBusMessage get = bus_.call(
                QDBusMessage::createMethodCall(QString::fromLatin1(kModemManagerService), modem_,
                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("Get"))
                    << QString::fromLatin1(kUssdInterface) << QStringLiteral("State"),
                QDBus::Block, kCancelWaitMs);
            // A session state that cannot be read is passed over: the reply is already in hand and
            // counts as a success either way.
            if (get.type() == QDBusMessage::ReplyMessage && get.arguments().size() == 1) {
                // Properties.Get wraps the value in a D-Bus variant, which has to be unwrapped
                // before the number can be read.
                const uint session =
                    get.arguments().front().value<QDBusVariant>().variant().toUInt();
                // Comes before Finish, because done_ may end the program and the cancel has to be
                // sent by then.
                if (session == 2 || session == 3) CancelSession();
            }
            Outcome outcome;
            outcome.ok = true;
            outcome.code = code_;
            outcome.reply = arguments.front().toString();
            Finish(std::move(outcome));
        } else {
            FailOther(QStringLiteral("ModemManager gave a reply that is not text"));
        }
        return;
    }
    const QString name = reply.errorName();
    UssdFailureDetail detail;
    detail.code = Text(code_);
    // Has to come before the plain timeout, which would blame a silent network. Vanished blocks on
    // a call to the bus, so it is asked only when the error looks like a timeout.
    if ((IsTimeout(name) && Vanished()) || IsNoService(name)) {
        // The bus answers for a peer that has gone: its error is NoReply, before any timeout.
        detail.detail = "ModemManager went away while " + detail.code + " was being asked";
        Fail(UssdFailure::Other, detail);
    } else if (IsTimeout(name)) {
        CancelSession();
        detail.timeoutMs = settings_.timeoutMs;
        Fail(UssdFailure::NoReply, detail);
    } else if (name == u"org.freedesktop.ModemManager1.Error.Core.Unsupported") {
        detail.detail = Text(modem_);
        // Reached when the modem has the USSD interface, as TakeModem checked, but ModemManager
        // still refuses the request as unsupported.
        Fail(UssdFailure::Unsupported, detail);
    } else if (name == u"org.freedesktop.DBus.Error.AccessDenied" ||
               name == u"org.freedesktop.ModemManager1.Error.Core.Unauthorized") {
        detail.detail = Text(reply.errorMessage());
        Fail(UssdFailure::NotAllowed, detail);
    } else {
        // Every error not sorted out above counts as the network's; its D-Bus name is added in
        // parentheses so that the cases can be told apart.
        detail.detail = Text(reply.errorMessage() + QStringLiteral(" (") + name + u')');
        Fail(UssdFailure::NetworkError, detail);
    }
}

// The line goes out as it is, so callers pass text from the bus, the database or the settings
// through OneLine first.
void ModemRequest::FailOther(const QString& line) {
    UssdFailureDetail detail;
    detail.detail = line.toStdString();
    Fail(UssdFailure::Other, std::move(detail));
}

void ModemRequest::Fail(UssdFailure failure, UssdFailureDetail detail) {
    Outcome outcome;
    outcome.code = code_;
    outcome.failure = failure;
    // The text is made from detail before detail is moved away in the next step; the other way
    // round it would be made from an emptied one.
    outcome.error = QString::fromStdString(UssdFailureToolText(failure, detail));
    outcome.detail = std::move(detail);
    Finish(std::move(outcome));
}

// Whether the ModemManager that listed the modem is gone. If owner_ is ":1.5" and the name now
// belongs to ":1.9", it was restarted and the request died with the old one. Without a known
// owner, or when the bus fails in some other way, the answer is no and the error stays a timeout.
bool ModemRequest::Vanished() const {
    if (owner_.isEmpty()) return false;
    const QDBusMessage owner = bus_.call(
        QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"))
            << QString::fromLatin1(kModemManagerService),
        QDBus::Block, kCancelWaitMs);
    if (owner.type() == QDBusMessage::ErrorMessage) return IsNoService(owner.errorName());
    return owner.arguments().size() == 1 && owner.arguments().front().toString() != owner_;
}

void ModemRequest::CancelSession() {
    if (modem_.isEmpty()) return;
    // Its answer is not waited for: a ModemManager that did not answer the request may not
    // answer the cancel either, and the time is the user's (a timeout is given up at its
    // end, a stop ends at once). It has to leave the process, though, which may end next: the
    // bus takes a connection's messages in order, so its answer to a later call (its own,
    // never a peer's) says that the cancel is on its way to ModemManager.
    QDBusMessage cancel = QDBusMessage::createMethodCall(
        QString::fromLatin1(kModemManagerService), modem_, QString::fromLatin1(kUssdInterface),
        QStringLiteral("Cancel"));
    // Otherwise the bus could start a new ModemManager just to receive a cancel for a session it
    // does not know.
    cancel.setAutoStartService(false);
    if (!bus_.send(cancel)) return;
    bus_.call(QDBusMessage::createMethodCall(
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")),
              QDBus::Block, kCancelWaitMs);
}

// Ends the request without calling done_, so the caller has to end its own wait. After Finish or
// an earlier Abandon it does nothing.
void ModemRequest::Abandon() {
    if (finished_) return;
    finished_ = true;
    context_.reset();  // no more callbacks
    if (waitingForReply_) CancelSession();
}

void ModemRequest::Finish(Outcome outcome) {
    if (finished_) return;
    // Set before done_ runs, so that a callback which calls Abandon finds the request already
    // ended.
    finished_ = true;
    done_(outcome);
}

}  // namespace ledgerix::ussd
