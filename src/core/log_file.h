#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ledgerix {

// The dialer's log, opened for one reading. The exclusive flock that the dialer takes around
// its appends keeps it out while the log is read and the read part is removed; the lock goes
// with the descriptor when the object closes it.
class LogFile {
  public:
    enum class Lock {
        Held,         // this reading holds the exclusive lock
        Busy,         // another process holds it: try again later
        Unsupported,  // the file system has no such locks: go on without
    };

    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens a regular file by its whole path, however long: for reading and writing, or for
    // reading only when writing is not allowed. False when it cannot be read.
    bool Open(const std::string& path);
    bool Writable() const { return writable_; }

    Lock TryLock();

    // Which file is open, and its size now; false when that cannot be had.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
    };
    bool Identify(Identity& identity) const;

    // Reads on from where the last read stopped; 0 at the end, -1 on an error.
    long Read(char* buffer, std::size_t size);
    // The next read starts at `offset` bytes from the start.
    bool SkipTo(std::int64_t offset);
    // Reads `size` bytes from `offset` on, leaving where Read goes on as it is: how many it
    // read (fewer only at the end of the file), -1 on an error.
    long ReadAt(std::int64_t offset, char* buffer, std::size_t size) const;

    // Removes the first `count` bytes (the ones read) and keeps whatever follows them, moved to
    // the front. False when the file could not be changed.
    bool RemoveFront(std::int64_t count);

  private:
    int fd_ = -1;
    bool writable_ = false;
};

}  // namespace ledgerix
