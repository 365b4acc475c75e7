#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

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
    bool moved = false;    // some good line changed the balance held before it
    double debits = 0.0;   // the sum of every fall of the balance, line by line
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

// Keeps what a reading takes (the daily counter, stored) while the log is still locked and
// before the lines read leave it; false leaves them in the log.
using LogReadingKeeper = std::function<bool(const LogReading&)>;

// Sees every line that a reading takes, before it is interpreted (tests and tools).
using LogLineObserver = std::function<void(std::string_view line)>;

// Reads the log at `path` into `balance`. The text read is the log's bytes up to the first
// 0x1A (or its end), from where the last reading stopped when that one could not empty the
// file and it still begins with the bytes read then (balance.readTo). A last line that neither
// a line end nor a 0x1A ends is taken only when the last reading left it the same
// (balance.tailLeft); else it stays in the log for the next reading. Walking the lines whose
// balance converts (with `locale`'s decimal separator now, or `separators`), from the
// balance held when the reading began: `current` and `paymentDateText` come from the last of
// them, `previous` is the held balance, `change` = previous - current (the net change),
// `debits` sums every fall and `moved` tells whether any line changed the balance before it.
// When the text held a good line or ended at a 0x1A, the bytes read (with the 0x1A) are
// removed from the log; a log that cannot be changed is remembered in balance.readTo instead.
// A reading that takes lines first asks `keep` (when given) to keep its result; `observer`
// (when given) sees every line taken. Only a completed reading changes `balance`; any other
// outcome leaves it and the log as they were, with no file left open.
LogReading ReadBalanceLog(const std::string& path, BalanceState& balance, Separators separators,
                          const LocaleInfo& locale, const LogReadingKeeper& keep = {},
                          const LogLineObserver& observer = {});

// A log line longer than kLongLogLine is kept only as far as the columns can use it: the
// first bytes of the first two columns, the balance column up to one byte past the longest
// balance, the date column up to kMaxDateText, and a blank for a fourth separator. The
// balance and the date it gives are the same as the whole line's.
inline constexpr std::size_t kLongLogLine = 4096;
void ShortenLogLine(std::string& line);

}  // namespace ledgerix
