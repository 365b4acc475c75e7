/*
 * Owns one descriptor at a time and does its opening, locking, reading, writing and syncing. Each
 * open closes what was held before, so a failed open leaves the handle empty at -1. Read moves the
 * file offset that Seek sets, while ReadAt and WriteAt take their own and leave it alone.
 */
#include "platform/file_handle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_write.h"
#include "platform/linux/file_info.h"

namespace ledgerix {

FileHandle::~FileHandle() {
    Close();
}

void FileHandle::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool FileHandle::OpenExisting(const std::string& path, Access access) {
    Close();
    // O_NONBLOCK keeps the open of a FIFO from waiting for its other end, and O_NOCTTY keeps a
    // terminal from becoming the process's controlling one.
    constexpr int kCommon = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    fd_ = OpenWholePath(path, (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | kCommon);
    return fd_ >= 0;
}

bool FileHandle::OpenNoLink(const std::string& path) {
    Close();
    // O_NOFOLLOW refuses a link only as the last name; links among the folders before it are still
    // followed.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return fd_ >= 0;
}

bool FileHandle::CreateNew(const std::string& path) {
    Close();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd_ >= 0;
}

FileHandle::Lock FileHandle::TryLock() {
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Lock::Busy : Lock::Unsupported;
    }
    return Lock::Held;
}

std::optional<FileInfo> FileHandle::Info() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return std::nullopt;
    return FileInfoOf(info);
}

long FileHandle::Read(char* buffer, std::size_t size) {
    while (true) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -1;
    }
}

bool FileHandle::Seek(std::int64_t offset) {
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

// Carries on after short reads until `size` bytes or the end of the file: 100 bytes asked at
// offset 950 of a 1000-byte file give 50. An error gives -1 even after some bytes were read.
long FileHandle::ReadAt(std::int64_t offset, char* buffer, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, buffer + done, size - done,
                                  static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

bool FileHandle::WriteAt(std::int64_t offset, const char* data, std::size_t size) {
    auto at = static_cast<off_t>(offset);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, data, size, at);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing ends the loop, which would otherwise spin.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

bool FileHandle::Truncate(std::int64_t size) {
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

bool FileHandle::Sync() {
    return ::fsync(fd_) == 0;
}

bool FileHandle::SyncData() {
    return ::fdatasync(fd_) == 0;
}

}  // namespace ledgerix
