#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ledgerix {

// What an open file is now: which one (device, inode), its size and its kind.
struct FileInfo {
    enum class Kind { Regular, Folder, Other };
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    Kind kind = Kind::Other;
};

// One open file, closed with the object. Every open is close-on-exec. The calls that fail
// return false (or -1) with errno set; a signal never makes one fail.
class FileHandle {
  public:
    enum class Access { Read, ReadWrite };
    enum class Lock {
        Held,         // this handle holds the exclusive lock
        Busy,         // another holds it
        Unsupported,  // the file system has no such locks
    };

    FileHandle() = default;
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // An existing file by its whole path, however long (see OpenWholePath); non-blocking, so
    // that a FIFO in its place cannot stall the open or the reads, and never a terminal's.
    bool OpenExisting(const std::string& path, Access access);
    // An existing file to read, never through a link (ELOOP), non-blocking.
    bool OpenNoLink(const std::string& path);
    // A new file only its owner may read and write (0600), read-write; EEXIST when the name
    // is taken, by a link too.
    bool CreateNew(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // The exclusive flock, never waiting; it goes when the handle closes.
    Lock TryLock();
    std::optional<FileInfo> Info() const;

    // Reads on from where the last read stopped: how many, 0 at the end, -1 on an error.
    long Read(char* buffer, std::size_t size);
    // The next Read starts at `offset` bytes from the start.
    bool Seek(std::int64_t offset);
    // Reads `size` bytes from `offset` on, leaving where Read goes on as it is: how many (fewer
    // only at the end of the file), -1 on an error.
    long ReadAt(std::int64_t offset, char* buffer, std::size_t size) const;
    // Writes all of `size` bytes at `offset`; false when a write fails or takes nothing.
    bool WriteAt(std::int64_t offset, const char* data, std::size_t size);
    bool Truncate(std::int64_t size);
    // Its content and all it takes to read it back, on the device (fsync).
    bool Sync();
    // Its content, and its size when that changed, on the device (fdatasync).
    bool SyncData();

  private:
    int fd_ = -1;
};

}  // namespace ledgerix
