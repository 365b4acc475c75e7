#pragma once

#include <string>

#include "core/service_state.h"
#include "store/log_file.h"

namespace ledgerix {

// How a cut of the log's kept bytes went.
enum class LogCut {
    Cut,          // they are gone from the log
    Busy,         // the dialer holds the lock: a later look cuts them
    Waits,        // what follows them ends inside a line (or there is no record to move it
                  // with): they go with a later reading's bytes
    Failed,       // the log or the record could not be written now (a full disk)
    HalfDone,     // a write failed in the midst of the move: its record stays to be finished
    NotWritable,  // the log may not be written: it keeps them, and is read on after them
    Changed,      // the log is no longer the file read, or no longer begins with them
};

// Cuts the bytes up to `kept` (a reading stored them) from the log at `logPath`, which the
// reading found as `read`: opened for writing and locked (never waiting for the lock), only
// while it is the same file and still begins with them, and only when what follows them ends
// with a line end or a 0x1A, for the bytes a cut leaves behind read as an end of text until the
// file is cut short. Moving what follows is written down at `recordPath` first.
LogCut CutLogFront(const std::string& logPath, const std::string& recordPath,
                   const LogFile::Identity& read, const LogReadMark& kept);

// What became of a cut a crash may have left half done.
enum class LogCutFinish {
    None,      // no record: nothing was left
    Finished,  // the record was this log's: the move is done (or the log was cut short by
               // someone else), and its front no longer holds the bytes read before
    Dropped,   // the record was another file's, or no whole record: it went
    Busy,      // the dialer holds the log's lock: a later look finishes it
    Failed,    // it could not be finished now (the log may not be written, a write failed)
};

// Before a reading: finishes the move that the record at `recordPath` writes down, when it
// names the file at `logPath` and that is still no shorter than the record's end (only what
// the dialer appended since may follow); else drops the record.
LogCutFinish FinishLogCut(const std::string& recordPath, const std::string& logPath);

}  // namespace ledgerix
