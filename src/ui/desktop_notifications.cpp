#include "ui/desktop_notifications.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <cstdio>
#include <string>
#include <utility>

#include "core/one_line.h"
#include "platform/notification_server.h"
#include "platform/qt/bus_question.h"
#include "ui/desktop_entry.h"

namespace ledgerix {

namespace {

constexpr const char* kAppName = "Ledgerix";
constexpr const char* kIconName = "ledgerix";  // the icon the package installs
constexpr int kServerDecidesTimeout = -1;
// How long an answer is waited for, without blocking: the status of the accessibility bus
// comes at once from a live one; a notification server that takes longer than this to take a
// notification is hung, and the next one is not held back longer for it.
constexpr int kScreenReaderWaitMs = 5000;
constexpr int kNotifyWaitMs = 10000;

QDBusMessage ScreenReaderQuestion() {
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    question << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled");
    // Where the accessibility bus is not running, no screen reader is: never started for this.
    question.setAutoStartService(false);
    return question;
}

bool ScreenReaderRuns(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage) return false;
    const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
    return value.typeId() == QMetaType::Bool && value.toBool();
}

}  // namespace

void AskScreenReader(const QDBusConnection& bus, QObject* context,
                     std::function<void(bool)> answer) {
    // One question, gone with its answer.
    auto* question = new BusQuestion(bus, ScreenReaderQuestion(), kScreenReaderWaitMs, {}, context);
    question->SetAnswer([question, answer = std::move(answer)](const QDBusMessage& reply) {
        question->deleteLater();
        answer(ScreenReaderRuns(reply));
    });
    question->Ask();
}

DesktopNotifications::DesktopNotifications(QDBusConnection bus)
    : bus_(std::move(bus)),
      screenReader_(new BusQuestion(
          bus_, ScreenReaderQuestion(), kScreenReaderWaitMs,
          [this](const QDBusMessage& reply) { ScreenReaderAnswered(ScreenReaderRuns(reply)); },
          this)) {}

DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::Mirror(const MirrorTexts& texts, std::optional<bool> stored) {
    if (stored) {
        asked_.reset();  // what waited for the answer is older than this one
        if (*stored) Send(texts);
        return;
    }
    // One question at a time: the answer decides for the latest notification, which
    // replaces the ones before it in any case.
    asked_ = texts;
    if (!screenReader_->Asking()) screenReader_->Ask();
}

void DesktopNotifications::ScreenReaderAnswered(bool screenReaderRuns) {
    if (!asked_) return;
    const MirrorTexts texts = std::move(*asked_);
    asked_.reset();
    if (MirrorWanted(std::nullopt, screenReaderRuns)) Send(texts);
}

bool DesktopNotifications::Settled() const {
    return !screenReader_->Asking() && !sending_;
}

// One at a time, so that each replaces the one before by the id the server gave it.
void DesktopNotifications::Send(const MirrorTexts& texts) {
    if (sending_) {
        waiting_ = texts;
        return;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QString::fromLatin1(kNotificationServerService),
        QString::fromLatin1(kNotificationServerPath),
        QString::fromLatin1(kNotificationServerInterface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntryName));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(texts.urgency));
    notify << QString::fromLatin1(kAppName) << static_cast<uint>(lastId_)
           << QString::fromLatin1(kIconName) << QString::fromStdString(texts.summary)
           << QString::fromStdString(texts.body) << QStringList() << hints << kServerDecidesTimeout;
    if (!bus_.isConnected()) {  // no call would ever finish
        Failed(QDBusError(QDBusError::Disconnected, QStringLiteral("no session bus")));
        return;
    }
    sending_ = true;
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(notify, kNotifyWaitMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &DesktopNotifications::Sent);
}

void DesktopNotifications::Sent(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<uint> reply = *call;
    call->deleteLater();
    // Cleared before the held text is sent, or Send would just put it back in `waiting_`.
    sending_ = false;
    if (reply.isError()) {
        // `lastId_` stays as it was, so the next notification still names the last one the server
        // took.
        Failed(reply.error());
    } else {
        lastId_ = reply.value();
    }
    if (waiting_) {
        const MirrorTexts next = std::move(*waiting_);
        waiting_.reset();
        Send(next);
    }
}

void DesktopNotifications::Failed(const QDBusError& error) {
    if (told_) return;
    told_ = true;
    const std::string why = (error.name() + QStringLiteral(": ") + error.message()).toStdString();
    std::fprintf(stderr,
                 "ledgerix: cannot mirror the notifications to the desktop's notification "
                 "server (%s); the window shows them as ever\n",
                 OneLine(why, 300).c_str());
}

}  // namespace ledgerix
