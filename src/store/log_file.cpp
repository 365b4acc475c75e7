#include "store/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "core/content_hash.h"
#include "platform/file_write.h"
#include "store/log_cut_record.h"

namespace ledgerix {

LogFile::~LogFile() {
    Close();
}

void LogFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool LogFile::Open(const std::string& path, Access access) {
    Close();
    // Non-blocking, so that a FIFO put in the log's place cannot stall the open or the reads.
    constexpr int kCommon = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    fd_ = OpenWholePath(path, (access == Access::Write ? O_RDWR : O_RDONLY) | kCommon);
    openError_ = fd_ < 0 ? errno : 0;
    if (fd_ < 0) return false;
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        openError_ = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        Close();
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

std::optional<std::uint64_t> LogFile::PartHash(std::int64_t length) const {
    constexpr std::int64_t kSpan = 4 * 1024;
    char bytes[2 * kSpan];
    const std::int64_t head = std::min(length, kSpan);
    const std::int64_t seam = std::max(head, length - kSpan);
    const long first = ReadAt(0, bytes, static_cast<std::size_t>(head));
    const long last = ReadAt(seam, bytes + head, static_cast<std::size_t>(length - seam));
    if (first < 0 || last < 0) return std::nullopt;
    return ContentHash(std::string_view(bytes, static_cast<std::size_t>(first)),
                       ContentHash(std::string_view(bytes + head, static_cast<std::size_t>(last))));
}

LogFile::Removal LogFile::RemoveFront(std::int64_t count, const std::string& recordPath) {
    if (fd_ < 0 || count <= 0) return Removal::NotDone;
    Identity identity;
    if (!Identify(identity) || identity.size < count) return Removal::NotDone;
    // Nothing after the bytes read: one cut, which a crash either made or did not.
    if (identity.size == count) {
        return ::ftruncate(fd_, 0) == 0 ? Removal::Done : Removal::NotDone;
    }
    if (recordPath.empty()) return Removal::NotDone;
    // The move is written down first, with the bytes it keeps: until the record goes, a
    // start finishes it from there, whatever the log's front holds by then.
    const LogCutRecord record{identity.device, identity.inode, count, identity.size};
    CutRecordFile written;
    switch (WriteLogCutRecord(recordPath, record, fd_, written)) {
        case RecordWrite::NotWritten:
            return Removal::NotDone;
        case RecordWrite::PlacedUnsure:
            return Removal::LeftHalfDone;
        case RecordWrite::Written:
            break;
    }
    if (!ApplyLogCut(fd_, written.Descriptor(), record)) return Removal::LeftHalfDone;
    if (!DropLogCutRecord(recordPath)) return Removal::LeftHalfDone;
    // From here on the log reads right as it is: the kept bytes, then a run of 0x1A. The file
    // is cut short only when nothing came after (a writer that does not lock).
    CutShortWhenUnchanged(fd_, record);
    return Removal::Done;
}

}  // namespace ledgerix
