/*
 * Sends one D-Bus call at a time and hands the reply or error to a callback. Ask sends at once or
 * marks a repeat; the event loop later runs Answered, which sends the marked repeat.
 */
#include "platform/qt/bus_question.h"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QTimer>
#include <utility>

namespace ledgerix {

BusQuestion::BusQuestion(QDBusConnection bus, QDBusMessage question, int timeoutMs, Answer answer,
                         QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      question_(std::move(question)),
      timeoutMs_(timeoutMs),
      answer_(std::move(answer)) {}

void BusQuestion::Ask() {
    if (asking_) {
        again_ = true;
        return;
    }
    Send();
}

void BusQuestion::Send() {
    asking_ = true;
    if (!bus_.isConnected()) {  // no call would ever finish: the answer comes through the loop
        QTimer::singleShot(0, this, [this] {
            Answered(QDBusMessage::createError(QDBusError::Disconnected,
                                               QStringLiteral("not connected to the bus")));
        });
        return;
    }
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(question_, timeoutMs_), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        Answered(w->reply());
    });
}

void BusQuestion::Answered(const QDBusMessage& reply) {
    asking_ = false;
    // The callback may delete this object, so members are read afterwards only if the guard holds.
    // It may also call Ask, which sends at once because asking_ is already false; the last check
    // then prevents a second, overlapping call.
    const QPointer<BusQuestion> alive(this);
    if (answer_) answer_(reply);
    if (alive && std::exchange(again_, false) && !asking_) Send();
}

}  // namespace ledgerix
