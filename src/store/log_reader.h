#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/service_state.h"
#include "platform/locale_info.h"

namespace ledgerix {

// How one reading of the log ended.
enum class LogReadOutcome {
    Completed,    // read to the end: the balance state holds the result
    Unavailable,  // not opened: missing, not a regular file, or not readable
    Busy,         // another process holds the log's lock
    ReadError,    // a read failed part way
    NotKept,      // the keeper could not keep what was read: the log and the balance state
                  // are as they were, and the same lines are read again next time
};

struct LogReading {
    LogReadOutcome outcome = LogReadOutcome::Unavailable;
    bool emptied = false;  // the bytes read were removed from the log
    // The bytes kept could not be cut for a reason that may pass (the dialer held the lock,
    // a write failed): they stay in the log, and a later look cuts them.
    bool cutWaits = false;
    // The text ended at a 0x1A and bytes follow it: another text waits for the next reading,
    // which must come even when the log does not change again (one it may not cut).
    bool moreText = false;
    bool moved = false;   // some good line changed the balance held before it
    double debits = 0.0;  // the sum of every fall of the balance, line by line
    // What a reading that takes lines hands its keeper, before the balance state takes it:
    bool tookGoodLine = false;    // some line's balance converted
    double balance = 0.0;         // the balance after it (the last good line's)
    double topups = 0.0;          // the sum of every rise, line by line
    std::string paymentDateText;  // the last good line's date text
    LogReadMark taken;            // the bytes it takes from the log's start, and their hash
};

// The payment date a line gives: the first kMaxDateText bytes of its date column (a date is
// ten characters; anything longer is no date either way).
inline constexpr std::size_t kMaxDateText = 255;

// Keeps what a reading takes (the daily counter, stored) after the log's lock was let go and
// before the lines read leave the log; false leaves them in the log.
using LogReadingKeeper = std::function<bool(const LogReading&)>;

// Sees every line that a reading takes, before it is interpreted (tests and tools).
using LogLineObserver = std::function<void(std::string_view line)>;

// The log, and where a cut of it that moves bytes writes its record (empty: such a cut waits,
// and the log is read on after the bytes kept; see ServiceState::logCutRecordPath).
struct LogPaths {
    LogPaths(std::string logPath, std::string cutRecordPath = {})
        : log(std::move(logPath)), cutRecord(std::move(cutRecordPath)) {}
    std::string log;
    std::string cutRecord;
};

// Reads the log at paths.log into `balance`. First, while balance.cutSettled is false, a cut
// that a crash left half done (its record at paths.cutRecord) is finished. The log is opened
// for reading only and locked without waiting. The text read is the log's bytes up to the
// first 0x1A (a run of them is one end of text, taken whole), or its end, from where an
// earlier reading stopped while the log still holds the bytes it kept and still begins with
// them (balance.readTo). A last line that neither a line end nor a 0x1A ends is taken only
// once it has stayed the same for kTailSettleMs of the monotonic clock (`nowMs`, from the
// first reading that found it; balance.tailLeft); else it stays in the log. Walking the lines
// whose balance converts (with `locale`'s decimal separator now, or `separators`), from the
// balance held when the reading began: `current` and `paymentDateText` come from the last of
// them, `previous` is the held balance, `change` = previous - current (the net change),
// `debits` sums every fall and `moved` tells whether any line changed the balance before it.
// When the text held a good line or ended at a 0x1A, the lock is let go and `keep` (when
// given) keeps the result; then the bytes read (with the 0x1A) are cut from the log under the
// lock taken again (CutLogFront). A cut that cannot be made now is owed (balance.cutOwed) and
// made by a later reading, even one that finds nothing new; a log that cannot be changed is
// read on after the bytes kept. `observer` (when given) sees every line taken. Only a
// completed reading changes `balance` (a finished cut aside); any other outcome leaves the
// log as it was, with no file left open.
LogReading ReadBalanceLog(const LogPaths& paths, BalanceState& balance, std::int64_t nowMs,
                          Separators separators, const LocaleInfo& locale,
                          const LogReadingKeeper& keep = {}, const LogLineObserver& observer = {});

// A log line longer than kLongLogLine is kept only as far as the columns can use it: the
// first bytes of the first two columns, the balance column up to one byte past the longest
// balance, the date column up to kMaxDateText, and a blank for a fourth separator. The
// balance and the date it gives are the same as the whole line's.
inline constexpr std::size_t kLongLogLine = 4096;
void ShortenLogLine(std::string& line);

}  // namespace ledgerix
