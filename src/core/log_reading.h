#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ledgerix {

// How one reading of the log ended.
enum class LogReadOutcome {
    Completed,    // read to the end: the balance state holds the result
    Unavailable,  // not opened: missing, not a regular file, or not readable
    Busy,         // another process holds the log's lock
    ReadError,    // a read failed part way
};

struct LogReading {
    LogReadOutcome outcome = LogReadOutcome::Unavailable;
    bool emptied = false;  // the lines read were removed from the log
};

// Reads the log at `path` into the balance state (CurrentBalance, PreviousBalance,
// PaymentDateText, BalanceChange) and, when BalanceChange is not 0, removes from the log the
// bytes it read. Only a completed reading changes the balance state; any other outcome leaves
// it and the log as they were, with no file left open.
LogReading ReadBalanceLog(const std::string& path);

// Sees every line that a reading takes, before it is interpreted (tests and tools).
using LogLineObserver = std::function<void(std::string_view line)>;

class ScopedLogLineObserver {
  public:
    explicit ScopedLogLineObserver(LogLineObserver observer);
    ~ScopedLogLineObserver();
    ScopedLogLineObserver(const ScopedLogLineObserver&) = delete;
    ScopedLogLineObserver& operator=(const ScopedLogLineObserver&) = delete;

  private:
    LogLineObserver observer_;
    const LogLineObserver* previous_;
};

}  // namespace ledgerix
