#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <functional>
#include <utility>

namespace ledgerix {

// A question to a peer on the bus (a property, a list of objects) that may answer late or
// never: sent without waiting, one at a time, and given up after `timeoutMs`. An Ask while
// one is on its way is folded into a single question sent once that one is answered or given
// up, however many came meanwhile: a burst of signals costs the peer a question now and one
// later, and the event loop nothing. `answer` gets the reply, or an error (NoReply when the
// time ran out, Disconnected without a bus); it may delete this object.
class BusQuestion : public QObject {
  public:
    using Answer = std::function<void(const QDBusMessage& reply)>;

    BusQuestion(QDBusConnection bus, QDBusMessage question, int timeoutMs, Answer answer,
                QObject* parent = nullptr);

    void SetAnswer(Answer answer) { answer_ = std::move(answer); }
    void Ask();
    // A question is on its way.
    bool Asking() const { return asking_; }

  private:
    void Send();
    void Answered(const QDBusMessage& reply);

    QDBusConnection bus_;
    QDBusMessage question_;
    int timeoutMs_;
    Answer answer_;
    bool asking_ = false;
    bool again_ = false;  // asked again while on its way
};

}  // namespace ledgerix
