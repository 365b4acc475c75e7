#pragma once

#include <cstdint>
#include <string>

#include "platform/file_handle.h"

namespace ledgerix {

// The record of a cut of the log that moves the bytes after the part read to the front:
// which file (device, inode), where the part read ends (`from`) and where the file ended
// (`to`); the file holding the record carries the bytes [from, to) after it. Written before
// the log is touched and removed once the log reads right, so that a crash in between leaves
// something a start can finish: writing the kept bytes to the front, 0x1A over the rest of
// [0, to), gives the same log however often it is done.
struct LogCutRecord {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::int64_t Kept() const { return to - from; }
};

enum class RecordWrite {
    Written,       // in place and synced; `file` holds it open
    NotWritten,    // nothing in place (a full disk, a folder that may not be written)
    PlacedUnsure,  // in place, but whether it would outlive a crash is not known
};

// Writes `record` at `path`, with the bytes [from, to) copied from `log`: under a
// name of its own first, synced, then renamed into place and the folder synced.
RecordWrite WriteLogCutRecord(const std::string& path, const LogCutRecord& record,
                              const FileHandle& log, FileHandle& file);

enum class RecordRead {
    Found,
    None,     // no record
    Garbled,  // something there that is no whole record
    Failed,   // could not be read now
};
// `file` holds the record open for reading when Found.
RecordRead ReadLogCutRecord(const std::string& path, LogCutRecord& record, FileHandle& file);

// The move's steps, each one safe to do again: the kept bytes from the record to the log's
// front; 0x1A over the rest of [0, to). False when a write failed.
bool WriteKeptToFront(FileHandle& log, const FileHandle& recordFile, const LogCutRecord& record);
bool EndTextBehindKept(FileHandle& log, const LogCutRecord& record);
// Both, then the log synced.
bool ApplyLogCut(FileHandle& log, const FileHandle& recordFile, const LogCutRecord& record);

// Removes the record (none there is fine) and syncs its folder; false when it stays.
bool DropLogCutRecord(const std::string& path);

// Cuts the log to the kept bytes when it is still `to` long, after the record went.
void CutShortWhenUnchanged(FileHandle& log, const LogCutRecord& record);

}  // namespace ledgerix
