#include "core/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/linux/long_path.h"

namespace ledgerix {

namespace {

int OpenAt(int folder, const char* name, int flags) {
    int fd;
    do {
        fd = ::openat(folder, name, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A path too long for one system call is opened from its folder, reached one step at a time.
int OpenPath(const std::string& path, int flags) {
    const int fd = OpenAt(AT_FDCWD, path.c_str(), flags);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    const LongPathParent parent(path);
    if (!parent.Opened()) return -1;
    return OpenAt(parent.Folder(), parent.Name(), flags);
}

bool FullWriteAt(int fd, const char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

std::int64_t SizeOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

}  // namespace

LogFile::~LogFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool LogFile::Open(const std::string& path) {
    // Non-blocking, so that a FIFO put in the log's place cannot stall the open or the reads.
    constexpr int kCommon = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    fd_ = OpenPath(path, O_RDWR | kCommon);
    writable_ = fd_ >= 0;
    if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY)) {
        fd_ = OpenPath(path, O_RDONLY | kCommon);
    }
    if (fd_ < 0) return false;
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        writable_ = false;
        return false;
    }
    return true;
}

LogFile::Lock LogFile::TryLock() {
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Lock::Busy : Lock::Unsupported;
    }
    return Lock::Held;
}

bool LogFile::Identify(Identity& identity) const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return false;
    identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                static_cast<std::int64_t>(info.st_size)};
    return true;
}

bool LogFile::SkipTo(std::int64_t offset) {
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

long LogFile::Read(char* buffer, std::size_t size) {
    while (true) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -1;
    }
}

long LogFile::ReadAt(std::int64_t offset, char* buffer, std::size_t size) const {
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

bool LogFile::RemoveFront(std::int64_t count) {
    if (!writable_ || count <= 0) return false;
    // A writer that does not take the lock may append meanwhile: whatever stands behind the
    // bytes read is moved to the front, and the size is checked again after every move, so
    // only an append between the last check and the cut can be lost.
    std::vector<char> buffer;
    std::int64_t moved = 0;  // bytes of the tail already at the front
    while (true) {
        const std::int64_t size = SizeOf(fd_);
        if (size < 0) return false;
        const std::int64_t tail = size - count;
        if (tail <= moved) {
            return ::ftruncate(fd_, static_cast<off_t>(tail > 0 ? tail : 0)) == 0;
        }
        if (buffer.empty()) buffer.resize(64 * 1024);
        while (moved < tail) {
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::int64_t>(tail - moved, static_cast<std::int64_t>(buffer.size())));
            const ssize_t n = ::pread(fd_, buffer.data(), want, static_cast<off_t>(count + moved));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            if (!FullWriteAt(fd_, buffer.data(), static_cast<std::size_t>(n),
                             static_cast<off_t>(moved))) {
                return false;
            }
            moved += n;
        }
    }
}

}  // namespace ledgerix
