#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_handle.h"

namespace ledgerix {

// The dialer's log, opened for one reading or one cut. The exclusive flock that the dialer
// takes around its appends keeps it out while the log is read or its read part is removed;
// the lock goes with the descriptor when the object closes it.
class LogFile {
  public:
    // Held by this object; Busy: another process holds it, try again later; Unsupported: the
    // file system has no such locks, go on without.
    using Lock = FileHandle::Lock;
    enum class Access {
        Read,   // to read it: a read-only open (its close wakes no watch for writes)
        Write,  // to cut it
    };

    LogFile() = default;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens a regular file by its whole path, however long. False when it cannot be opened
    // so (OpenError() tells why) or is no regular file.
    bool Open(const std::string& path, Access access);
    int OpenError() const { return openError_; }
    void Close() { file_.Close(); }

    Lock TryLock() { return file_.TryLock(); }

    // Which file is open, and its size now; false when that cannot be had.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
    };
    bool Identify(Identity& identity) const;

    // Reads on from where the last read stopped; 0 at the end, -1 on an error.
    long Read(char* buffer, std::size_t size) { return file_.Read(buffer, size); }
    // The next read starts at `offset` bytes from the start.
    bool SkipTo(std::int64_t offset) { return file_.Seek(offset); }
    // Reads `size` bytes from `offset` on, leaving where Read goes on as it is: how many it
    // read (fewer only at the end of the file), -1 on an error.
    long ReadAt(std::int64_t offset, char* buffer, std::size_t size) const {
        return file_.ReadAt(offset, buffer, size);
    }

    // The hash the log's first `length` bytes are known by: of their first and their last
    // 4 KiB (all of them when there are no more than twice as many). None on a read error; a
    // file that ends before `length` hashes as it is.
    std::optional<std::uint64_t> PartHash(std::int64_t length) const;

    // Removes the first `count` bytes (the ones read and kept) and keeps whatever follows
    // them, moved to the front; opened for writing, with the lock held (through this or
    // another descriptor of this process). With nothing after
    // them the file is only cut to 0. Else the move is first written down in a record at
    // `recordPath` (none given: nothing is done), so that a crash at any point of it leaves
    // either the log as it was or a record that FinishLogCut completes; the bytes the move
    // leaves behind are 0x1A (an end of text to a reading) until the file is cut short, which
    // is skipped when something was appended meanwhile by a writer that does not lock.
    enum class Removal {
        Done,
        NotDone,       // nothing changed (no record could be written, or no record given)
        LeftHalfDone,  // a write failed in the midst: the record stays for FinishLogCut
    };
    Removal RemoveFront(std::int64_t count, const std::string& recordPath);

    // The open file, for the cut's steps.
    FileHandle& Handle() { return file_; }

  private:
    FileHandle file_;
    int openError_ = 0;
};

}  // namespace ledgerix
