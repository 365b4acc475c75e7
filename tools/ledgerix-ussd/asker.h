#pragma once

#include <QElapsedTimer>
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <string>
#include "modem_request.h"
#include "options.h"
#include "platform/services.h"

namespace ledgerix::ussd {

// The request the options ask for; its timeout counts from `since` when that is valid.
RequestSettings RequestSettingsFor(const Options& options, QElapsedTimer since = {});

// One reading into the log: asks the modem, turns the reply into the log's line and appends
// it, saying on stderr what went wrong.
class Asker {
  public:
    // `stopFd` turns readable when a stop signal came: it ends the wait for the log's lock.
    Asker(const Options& options, std::optional<QRegularExpression> pattern, std::string hive,
          const Services& services, int stopFd)
        : options_(options),
          hive_(std::move(hive)),
          services_(services),
          pattern_(std::move(pattern)),
          stopFd_(stopFd) {}

    // Starts a request unless one is still under way. Whatever can be checked is checked
    // first, since a request may cost money: the log. The outcome is handled by Take.
    void Ask();

    // Ends what is under way; whether it was the wait for the log's lock.
    bool Stop();

    // Called after each reading with whether its line was written; not after a stop.
    void AfterEach(std::function<void(bool)> after) { after_ = std::move(after); }
    // The next request's timeout counts from `since` rather than from its start.
    void CountFrom(QElapsedTimer since) { since_ = since; }

  private:
    // What came of one reading.
    enum class Taken { Written, Failed, Stopped };

    // Turns a reply into the log's line and appends it.
    Taken Take(const Outcome& outcome);
    // The amount of the reply's text, said why not when there is none it can write.
    std::optional<std::string> AmountToWrite(const QString& code, const QString& text);
    Taken Append(const std::string& amount, const QString& text);

    const Options& options_;
    const std::string hive_;  // where the settings name the log
    const Services& services_;
    std::optional<QRegularExpression> pattern_;
    int stopFd_;
    std::unique_ptr<ModemRequest> request_;
    std::function<void(bool)> after_;
    std::string log_;  // checked before the request
    QElapsedTimer since_;
    bool busy_ = false;
    bool stopping_ = false;
    bool stoppedAtLock_ = false;
};

}  // namespace ledgerix::ussd
